"""Rocket design on the engine's results: the Isp at an ambient pressure against an
independent isentropic expansion (Cantera on the engine's species data) and the momentum
balance, optimum expansion, the mixture ratio of the best Isp against a fine scan,
sizing against its closed forms, and the divergence factor of a cone."""

import math
import re
import os

import numpy as np
import pytest

import vorel
from support import run_case
from support.rocket_reference import RocketReference

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
LIBRARY_TEXT = os.path.join(ROOT, "python", "vorel", "data", "thermo.inp")

ONLY = "H H2 O O2 OH H2O HO2 H2O2 C CO CO2 CH4 CH2O CH3".split()
CH4_O2 = [vorel.Reactant("CH4", "fuel", temperature=298.15), vorel.Reactant("O2(L)", "oxid", temperature=90.188)]
KEYWORD_REACTANTS = "reac fuel CH4 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.188"
SEA_LEVEL = 1.01325


@pytest.fixture(scope="module")
def reference(library_dir):
    """Cantera's expansion of CH4/O2 at 100 bar, O/F 3.4, on the engine's species data:
    the exits at 1 atm, at 0.2 bar and at area ratios 8 and 40."""
    run_case(library_dir, ["prob rocket equilibrium p,bar=100 o/f=3.4 pi/p=10", KEYWORD_REACTANTS,
                           "only " + " ".join(ONLY), "output siunit", "end"], read_data=1)
    columns = RocketReference(LIBRARY_TEXT).run(100.0, (100.0 / SEA_LEVEL, 100.0 / 0.2), (), (8.0, 40.0))
    return columns[2:]  # the exits, after the chamber and the throat


def momentum_balance(col, p_amb, lam=1.0):
    """Isp at ambient pressure from an exit state: F/mdot = lam u + (pe - pa) Ae/mdot, with
    Ae/mdot = 1/(rho u) of the exit."""
    st = col["state"]
    u = col["isp"]
    return lam * u + (st.P - p_amb) * 1e5 / (st.rho * u)


@pytest.mark.parametrize("half_angle", [None, 15.0])
def test_ambient_isp_against_the_isentropic_expansion(reference, half_angle):
    got = vorel.rocket(CH4_O2, pc=100, o_f=3.4, pe=[SEA_LEVEL, 0.2], sup=[8, 40], only=ONLY)
    table = vorel.ambient(got, [0.0, 0.5, SEA_LEVEL], half_angle=half_angle)
    lam = vorel.design.divergence_factor(half_angle)
    exits = table[table["station"] == "exit"]
    assert list(exits["exit"][:4]) == ["pe=1.01325", "pe=0.2", "sup=8", "sup=40"]
    for p_amb in (0.0, 0.5, SEA_LEVEL):
        rows = exits[exits["p_amb_bar"] == p_amb]
        for (_, row), col in zip(rows.iterrows(), reference):
            assert row["isp_amb_m_s"] == pytest.approx(momentum_balance(col, p_amb, lam), rel=1e-4), (row["exit"], p_amb)
            assert row["cf_amb"] == pytest.approx(momentum_balance(col, p_amb, lam) / col["cstar"], rel=1e-4)
    flows = dict(zip(zip(exits["exit"], exits["p_amb_bar"]), exits["flow"]))
    assert flows[("pe=1.01325", SEA_LEVEL)] == "matched" and flows[("sup=8", 0.0)] == "vacuum"
    assert flows[("pe=0.2", 0.5)] == "overexpanded" and flows[("pe=0.2", SEA_LEVEL)] == "separated"
    assert flows[("sup=8", 0.5)] == "underexpanded"


def test_the_exit_of_optimum_expansion_is_the_best_area_ratio():
    pc, p_amb = 100.0, SEA_LEVEL
    best = vorel.ambient(vorel.rocket(CH4_O2, pc=pc, o_f=3.4, pe=[p_amb], only=ONLY), p_amb)
    row = best[best["station"] == "exit"].iloc[0]
    assert row["p_bar"] == pytest.approx(p_amb, rel=1e-6)
    assert row["exit"] == "pe=1.01325" and row["flow"] == "matched"
    eps = row["ae_at"]
    around = np.linspace(0.8 * eps, 1.2 * eps, 8)
    scan = vorel.ambient(vorel.rocket(CH4_O2, pc=pc, o_f=3.4, sup=list(around), only=ONLY), p_amb)
    values = scan[scan["station"] == "exit"]["isp_amb_m_s"].to_numpy()
    assert values.max() <= row["isp_amb_m_s"] * (1 + 1e-9)
    # Near the optimum Isp(eps) is flat: the scan's best is within a part in 10^3 of it,
    # and each side falls off.
    assert values.max() == pytest.approx(row["isp_amb_m_s"], rel=1e-3)
    assert values[0] < values.max() and values[-1] < values.max()


@pytest.mark.parametrize("exit, p_amb", [({"sup": 40}, 0.0), ({"pe": SEA_LEVEL}, SEA_LEVEL)])
def test_the_best_mixture_ratio_against_a_fine_scan(exit, p_amb):
    found = vorel.optimum_mixture(CH4_O2, pc=100, bounds=(2.0, 5.0), p_amb=p_amb, only=ONLY, **exit)
    step = 0.01
    ratios = list(np.arange(2.0, 5.0 + step / 2, step))
    scan = vorel.ambient(vorel.rocket(CH4_O2, pc=100, o_f=ratios, only=ONLY,
                                      **{k: [v] for k, v in exit.items()}), p_amb)
    values = scan[scan["station"] == "exit"]["isp_amb_m_s"].to_numpy()
    assert abs(found.o_f - ratios[int(np.argmax(values))]) <= step
    assert found.value >= values.max() * (1 - 1e-6)
    assert not found.at_bound
    assert list(found.curve["o_f"]) == sorted(found.curve["o_f"]) and len(found.curve) > 9
    assert found.row["o_f"] == found.o_f and found.row["isp_amb_m_s"] == found.value


def test_density_impulse_and_bulk_density():
    densities = {"CH4": 422.6, "O2(L)": 1141.0}
    rho = vorel.design.bulk_density(CH4_O2, 3.0, densities)
    assert rho == pytest.approx(1.0 / (0.25 / 422.6 + 0.75 / 1141.0), rel=1e-12)
    isp = vorel.optimum_mixture(CH4_O2, pc=100, bounds=(2.0, 5.0), sup=40, only=ONLY)
    dense = vorel.optimum_mixture(CH4_O2, pc=100, bounds=(2.0, 5.0), sup=40, only=ONLY, densities=densities)
    assert dense.quantity == "isp_rho_kg_m2s"
    assert dense.o_f > isp.o_f  # the denser oxidant pulls the best density impulse to more of it
    assert dense.value == pytest.approx(dense.row["isp_amb_m_s"] * vorel.design.bulk_density(CH4_O2, dense.o_f,
                                                                                             densities), rel=1e-12)


def test_sizing_closes_on_thrust_and_mass_flow():
    thrust, p_amb = 1.0e6, SEA_LEVEL
    got = vorel.rocket(CH4_O2, pc=100, o_f=[3.0, 3.4], sup=[20], pe=[p_amb], only=ONLY)
    sized = vorel.size(got, thrust, p_amb=p_amb)
    pc = sized["pc_bar"] * 1e5
    np.testing.assert_allclose(sized["cf_amb"] * pc * sized["at_m2"], thrust, rtol=1e-9)
    np.testing.assert_allclose(sized["mdot_kg_s"], pc * sized["at_m2"] / sized["cstar_m_s"], rtol=1e-9)
    np.testing.assert_allclose(sized["mdot_kg_s"] * sized["isp_amb_m_s"], thrust, rtol=1e-9)
    np.testing.assert_allclose(sized["mdot_fuel_kg_s"] + sized["mdot_ox_kg_s"], sized["mdot_kg_s"], rtol=1e-12)
    np.testing.assert_allclose(sized["mdot_ox_kg_s"] / sized["mdot_fuel_kg_s"], sized["o_f"], rtol=1e-12)
    np.testing.assert_allclose(math.pi * sized["de_m"] ** 2 / 4, sized["ae_at"] * sized["at_m2"], rtol=1e-12)


def test_divergence_factor_of_a_cone():
    assert vorel.design.divergence_factor(15.0) == pytest.approx(0.9829629131445341, rel=1e-15)
    assert vorel.design.divergence_factor(None) == 1.0 and vorel.design.divergence_factor(0.0) == 1.0


@pytest.mark.parametrize("call, message", [
    (lambda r: vorel.ambient(r, -1.0), "p_amb: ambient pressures in bar"),
    (lambda r: vorel.ambient(r, SEA_LEVEL, half_angle=95), "half_angle"),
    (lambda r: vorel.size(r, 0.0), "thrust: a force in N above 0"),
    (lambda r: vorel.ambient(r.table.drop(columns="ae_at"), 0.0), "lacks ae_at"),
    (lambda r: vorel.optimum_mixture(CH4_O2, pc=100, bounds=(5, 2), sup=40), "bounds: two mixture ratios"),
    (lambda r: vorel.optimum_mixture(CH4_O2, pc=100, bounds=(2, 5), sup=40, pe=1.0), "sup or pe"),
    (lambda r: vorel.rocket(CH4_O2, pc=1, o_f=3.4, pe=[2.0]), "pe: an exit pressure must lie below"),
    (lambda r: vorel.design.bulk_density(CH4_O2, 3.0, {"CH4": 422.6}), "no density for O2(L)"),
])
def test_wrong_design_inputs_say_what_is_wrong(call, message):
    got = vorel.rocket(CH4_O2, pc=50, o_f=3.4, sup=[10], only=ONLY)
    with pytest.raises(ValueError, match=re.escape(message)):
        call(got)


def test_the_readme_design_lines_and_the_example_run(tmp_path, capsys):
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"```python\n(lox_ch4 = .*?)```", text, re.S).group(1)
    space = {"vorel": vorel, "Reactant": vorel.Reactant}
    exec(block, space)
    assert space["best"].row["flow"] == "matched" and len(space["at_altitude"]) == 3 * 3
    ax = vorel.design.plot(space["at_altitude"], x="ae_at", path=str(tmp_path / "isp.png"))
    assert len(ax.get_lines()) == 3  # one line per ambient pressure
    import runpy
    example = runpy.run_path(os.path.join(ROOT, "examples", "lox_ch4_design.py"))
    example["main"](str(tmp_path / "design.png"))
    out = capsys.readouterr().out
    assert re.search(r"^sea level engine: O/F \d", out, re.M) and re.search(r"^vacuum engine: O/F \d", out, re.M)
    assert (tmp_path / "design.png").stat().st_size > 10000
