"""vorel.run returns the report's property tables: the values as printed, under the Python
interface's column names, equal to what the interface computes for the same points."""

import pytest

pd = pytest.importorskip("pandas")

import vorel  # noqa: E402
from vorel import Reactant  # noqa: E402

H2O2 = [Reactant("H2", amount=100), Reactant("O2", role="oxid", amount=100)]
LINES = ["reac fuel H2 wt%=100 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15", "output siunit transport", "end"]


@pytest.mark.parametrize("prob, call, columns", [
    ("prob tp p,bar=1,10 t,k=2500,3500 o/f=8", lambda: vorel.equilibrium(H2O2, "tp", p=[1, 10], t=[2500, 3500], o_f=8,
                                                                          transport=True),
     ["p_bar", "t_K", "rho_kg_m3", "h_kJ_kg", "s_kJ_kgK", "m_g_mol", "gamma_s", "x_H2O", "x_OH"]),
    ("prob rocket equilibrium p,bar=50 o/f=6 pi/p=10 sup=25",
     lambda: vorel.rocket(H2O2, pc=50, o_f=6, pi_p=[10], sup=[25], transport=True),
     ["p_bar", "t_K", "mach", "ae_at", "cstar_m_s", "isp_m_s", "ivac_m_s", "x_H2O"]),
    ("prob det p,bar=1,5 t,k=300 o/f=8", lambda: vorel.detonation(H2O2, p=[1, 5], t=300, o_f=8, transport=True),
     ["p_bar", "t_K", "p_p1", "t_t1", "det_vel_m_s", "p1_bar", "t1_K"]),
])
def test_the_tables_of_a_run_are_its_points(tmp_path, prob, call, columns):
    case = tmp_path / "case.inp"
    case.write_text("\n".join([prob] + LINES) + "\n")
    result = vorel.run(str(case))
    assert result["status"] == 0
    (table,) = result["tables"]
    expected = call().table
    assert len(table) == len(expected)
    if "station" in expected:
        assert table["station"].tolist() == expected["station"].tolist()
    for column in columns:
        got, want = table[column].to_numpy(float), expected[column].to_numpy(float)
        # the report prints 0 or leaves blank what the interface has no value for, and the
        # chamber's c* (the interface gives it on every row)
        exists = ~pd.isna(want) & ~pd.isna(got)
        assert exists.sum() >= len(want) - 1, column
        # five digits printed; the Mach number with three decimals
        assert got[exists] == pytest.approx(want[exists], rel=1e-4, abs=5e-4 if column == "mach" else 1e-5), column
    # the transport columns keep the report's units, named in the column
    assert table["visc_mP"].to_numpy() == pytest.approx(expected["visc_Pa_s"].to_numpy() / 1e-4, rel=1e-4)
