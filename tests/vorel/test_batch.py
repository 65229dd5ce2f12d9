"""Arrays of states solved in one engine call against the same states run as keyword
input: each point from the point before, as a keyword run carries its estimate along a
list of states, so the two agree to rounding; a failed point in the middle leaves the
points after it as they would be; the library is the one on disk at each call."""

import math
import shutil

import numpy as np
import pytest

pytest.importorskip("pandas")

import py_vorel  # noqa: E402
import vorel  # noqa: E402
from vorel import _batch, _runner, cli, results  # noqa: E402

RR = 8314.51
H2O2_LINES = ["reac fuel H2 wt%=100 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15"]
S = 17000 / RR  # s/r of 17 kJ/(kg K)

# (problem, the keyword list of states, the states as the batch takes them, temperatures
# for the batch, the rest of the prob dataset)
CHAINS = [
    ("tp", "p,bar=10 t,k=1000,1500,2000,2500,3000,3500,4000,4500", [10.0] * 8,
     [1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500], "o/f=8"),
    ("hp", "p,bar=1,5,20,60,100", [1, 5, 20, 60, 100], None, "o/f=6"),
    ("sp", "p,bar=60,10,1,0.1", [60, 10, 1, 0.1], None, f"o/f=6 s/r={S!r}"),
    ("tv", "rho,kg/m**3=0.1,1,10 t,k=3000", [0.1, 1, 10], [3000] * 3, "o/f=8"),
    ("uv", "rho,kg/m**3=0.5,2,8", [0.5, 2, 8], None, "o/f=4"),
    ("sv", "rho,kg/m**3=0.2,1", [0.2, 1], None, f"o/f=6 s/r={S!r}"),
]
PROPERTIES = [name for name, _ in results.BATCH_PROPERTIES]


def batch(lines, state, t=None, **arrays):
    got = _runner.batch_assigned(lines, np.asarray(state, dtype=float),
                                 t=None if t is None else np.asarray(t, dtype=float), **arrays)
    assert got is not None, vorel.outcome()
    return got


def keyword_columns(lines):
    """The keyword run's points as the table's property columns, with mole fractions."""
    run = _runner.run(lines)
    n = run.blocks["indx"]["npt"]
    names = run.blocks["cdata"]["prod"]
    rows = [results.point_properties(run.blocks, k) for k in range(1, n + 1)]
    x = [{names[j]: run.blocks["comp"]["en"][j - 1, k] / run.blocks["prtout"]["totn"][k]
          for j in range(1, run.blocks["indx"]["ngc"] + 1)} for k in range(n)]
    return rows, x


@pytest.mark.parametrize("problem, listed, states, temperatures, rest", CHAINS, ids=[c[0] for c in CHAINS])
def test_a_batch_carries_its_estimate_as_a_keyword_list_does(problem, listed, states, temperatures, rest):
    lines = [f"prob {problem} {listed} {rest}"] + H2O2_LINES + ["output siunit", "end"]
    rows, fractions = keyword_columns(lines)
    got = batch(lines, states, temperatures)
    assert len(rows) == len(states)
    assert list(got["status"]) == [1] * len(states)
    table = results.batch_columns({"o_f": None, "t_K": np.full(len(states), math.nan)}, got, False)
    for k, row in enumerate(rows):
        for name in ["t_K", "p_bar"] + PROPERTIES:
            assert table[name][k] == pytest.approx(row[name], rel=1e-10, abs=1e-10), (k, name)
        for j, species in enumerate(got["species"]):
            assert got["x"][k, j] == pytest.approx(fractions[k][species], rel=1e-10, abs=1e-14), (k, species)


def test_transport_columns_equal_the_keyword_run():
    lines = ["prob tp p,bar=1 t,k=1000,2000,3000 o/f=8"] + H2O2_LINES + ["output siunit transport", "end"]
    run = _runner.run(lines)
    got = batch(lines, [1.0] * 3, [1000, 2000, 3000])
    expected = [results.point_properties(run.blocks, k, transport=True) for k in (1, 2, 3)]
    table = results.batch_columns({"o_f": None}, got, True)
    for name, _ in results.BATCH_TRANSPORT:
        np.testing.assert_allclose(table[name], [row[name] for row in expected], rtol=1e-10, err_msg=name)


def test_a_failed_point_keeps_its_row_and_leaves_the_points_after_it():
    lines = ["prob tp p,bar=1 t,k=3000 o/f=8"] + H2O2_LINES + ["output siunit", "end"]
    t = np.array([3000.0, 2800.0, 30000.0, 2600.0, 2400.0])
    p = np.array([1.0, 1.0, 1.0, -1.0, 1.0])
    got = batch(lines, p, t)
    statuses = [_batch.statuses[s - 1] for s in got["status"]]
    assert statuses[:2] == ["converged"] * 2 and statuses[4] == "converged"
    assert statuses[2] in ("failed", "stopped") and statuses[3] == "failed"
    messages = [got["messages"][m] if m >= 0 else "" for m in got["message"]]
    assert "OUT OF RANGE" in messages[2]
    assert _batch.kinds[got["kind"][3]] == "unsolvable_state" and "P=-1.00000E+00 BAR" in messages[3]
    assert np.isnan(got["t"][3]) and np.isnan(got["x"][3]).all()
    # the last point, after the failures, from a fresh estimate: as the point solved alone
    alone = batch(lines, p[4:], t[4:])
    for name in ("t", "h", "s", "cp", "gammas"):
        assert got[name][4] == pytest.approx(alone[name][0], rel=1e-6), name
    np.testing.assert_allclose(got["x"][4], alone["x"][0], rtol=1e-5, atol=1e-12)


def test_the_equivalence_ratio_gives_the_mixture_ratio_the_reader_gives():
    lines = ["prob hp p,bar=1 phi,eq.ratio=0.5"] + H2O2_LINES + ["output siunit", "end"]
    got = batch(lines, [1.0, 1.0], phi=np.array([0.5, 2.0]))
    assert got["oxf"] == pytest.approx([7.936682 * 2, 7.936682 / 2], rel=1e-6)  # 2 O/H2 by weight
    row = _runner.run(["prob hp p,bar=1 phi,eq.ratio=2"] + H2O2_LINES + ["output siunit", "end"])
    assert got["t"][1] == pytest.approx(row.blocks["prtout"]["ttt"][0], rel=1e-6)


def test_a_case_that_cannot_run_gives_none_and_says_why():
    lines = ["prob tp p,bar=1 t,k=3000"] + ["reac fuel Xx wt%=100 t,k=298.15", "end"]
    assert _runner.batch_assigned(lines, np.array([1.0]), t=np.array([3000.0])) is None
    record = vorel.outcome()
    assert any(m["kind"] for c in record["cases"] for m in c["messages"]) or record["fatal"]
    table = vorel.equilibrium([vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")], "tp", p=[1, 2], t=3000,
                              only=["H2"]).table
    assert list(table["status"]) == ["failed"] * 2 and table["message"][0]


def small_library_text():
    """The header of the bundled species text and four of its entries."""
    lines = open(cli.LIBRARY_TEXT, encoding="ascii").read().splitlines()
    out = [lines[0]]
    for name in ("H2", "O2", "H2O", "OH"):
        k = next(i for i, line in enumerate(lines) if line[:15].rstrip() == name)
        out += lines[k:k + 2 + 3 * int(lines[k + 1][:2])]
    return out + ["END PRODUCTS", "END REACTANTS"]


def test_a_library_changed_between_two_calls_is_used_by_the_second(tmp_path, library_dir):
    work, small = tmp_path / "work", tmp_path / "small"
    for d in (work, small):
        d.mkdir()
        for name in ("thermo.lib", "trans.lib"):
            shutil.copy(library_dir / name, d / name)
    case = ["prob tp p,bar=1 t,k=3000 o/f=8"] + H2O2_LINES + ["output siunit", "end"]
    # the four species compiled in a directory of their own by a run that carries the text
    lines = ["ther"] + small_library_text() + case
    (small / "case.inp").write_text("\n".join(lines) + "\n")
    py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel(f"{small}/", "case.inp", 0, 1)

    def species():
        got = _batch.assigned(f"{work}/", case, np.array([1.0]), t=np.array([3000.0]))
        return set(got["species"])

    assert {"HO2", "H2O2", "O3"} <= species()
    shutil.copy(small / "thermo.lib", work / "thermo.lib")
    assert species() == {"H2", "O2", "H2O", "OH"}
    shutil.copy(library_dir / "thermo.lib", work / "thermo.lib")
    assert {"HO2", "H2O2", "O3"} <= species()


def test_points_are_the_grid_rows_of_the_same_states():
    reactants = [vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")]
    grid = vorel.equilibrium(reactants, "hp", p=[1, 10, 100], o_f=[4, 8]).table
    points = vorel.equilibrium_points(reactants, "hp", p=np.tile([1, 10, 100], 2), o_f=np.repeat([4, 8], 3)).table
    assert list(points.columns) == list(grid.columns)
    pd_testing = pytest.importorskip("pandas").testing
    pd_testing.assert_frame_equal(points, grid)


def test_a_refused_point_is_an_error_row_and_the_others_are_solved():
    reactants = [vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")]
    table = vorel.equilibrium_points(reactants, "tp", p=[1, -2, 1e6, 1], t=[3000, 3000, 3000, float("nan")],
                                     o_f=8).table
    assert list(table["status"]) == ["converged", "failed", "failed", "failed"]
    assert list(table["kind"][1:]) == ["error"] * 3
    assert "p must be a positive number of bar (got -2" in table["message"][1]
    assert "beyond the 10000 bar" in table["message"][2] and "t must be a positive number" in table["message"][3]
    assert table["t_K"][0] == 3000 and np.isnan(table["h_kJ_kg"][1:]).all()
    alone = vorel.equilibrium(reactants, "tp", p=1, t=3000, o_f=8).table
    assert table["h_kJ_kg"][0] == alone["h_kJ_kg"][0]
    with pytest.raises(ValueError, match="differ in length"):
        vorel.equilibrium_points(reactants, "tp", p=[1, 2], t=[3000, 3000, 3000], o_f=8)


def test_an_assigned_enthalpy_may_be_negative():
    reactants = [vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")]
    table = vorel.equilibrium(reactants, "hp", p=1, o_f=8, h=-1000.0).table
    assert table["h_kJ_kg"][0] == pytest.approx(-1000.0, abs=1e-3)
    hot = vorel.equilibrium(reactants, "hp", p=1, o_f=8).table["t_K"][0]
    assert table["t_K"][0] < hot
    points = vorel.equilibrium_points(reactants, "hp", p=1, o_f=8, h=[-1000.0, -2000.0]).table
    assert points["h_kJ_kg"].tolist() == pytest.approx([-1000.0, -2000.0], abs=1e-3)
    assert points["t_K"][0] == pytest.approx(table["t_K"][0], rel=1e-7) and points["t_K"][1] < points["t_K"][0]


def test_a_detonation_batch_carries_its_estimate_as_a_keyword_list_does():
    lines = ["prob det p,bar=1,5,20 t,k=298.15 o/f=8"] + H2O2_LINES + ["output siunit", "end"]
    run = _runner.run(lines)
    p1 = np.array([1.0, 5.0, 20.0])
    got = _runner.batch("detonation", lines, p1, t1=np.full(3, 298.15))
    assert list(got["status"]) == [1, 1, 1]
    blocks = run.blocks
    for k in range(3):
        row = results.point_properties(blocks, k + 1)
        assert got["t"][k] == pytest.approx(row["t_K"], rel=1e-10)
        assert got["p"][k] == pytest.approx(row["p_bar"], rel=1e-10)
        assert got["gammas"][k] == pytest.approx(row["gamma_s"], rel=1e-10)
        # the report's rows: P/P1 in inpt.v, the detonation velocity in rockt.sonvel
        assert got["p_p1"][k] == pytest.approx(blocks["inpt"]["v"][k], rel=1e-10)
        assert got["det_vel"][k] == pytest.approx(blocks["rockt"]["sonvel"][k], rel=1e-10)
        assert got["mach"][k] == pytest.approx(blocks["rockt"]["vmoc"][k], rel=1e-10)


def test_a_failed_detonation_point_keeps_its_row():
    reactants = [vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")]
    lines = ["prob det p,bar=1 t,k=298.15 o/f=8"] + H2O2_LINES + ["output siunit", "end"]
    got = _runner.batch("detonation", lines, np.array([1.0, -1.0, 1.0]), t1=np.full(3, 298.15))
    assert [_batch.statuses[s - 1] for s in got["status"]] == ["converged", "failed", "converged"]
    assert "NO DETONATION FROM P1=-1.00000E+00 BAR" in got["messages"][got["message"][1]]
    assert got["det_vel"][2] == pytest.approx(got["det_vel"][0], rel=1e-6)
    assert np.isnan(got["det_vel"][1])
    # a mixture that cannot burn: the engine's own message, as the keyword run gives it
    inert = [vorel.Reactant("N2"), vorel.Reactant("Ar", role="oxid")]
    rows = [vorel.detonation(inert, p=1, t=300, o_f=1, report=report).table.iloc[0] for report in (False, True)]
    assert [(r["status"], r["kind"], r["message"]) for r in rows] == [
        ("failed", "iteration_limit", "CONSERVATION EQNS NOT SATISFIED IN 8 ITERATIONS (DETON)")] * 2
    table = vorel.detonation(reactants, p=[1, 2], t=[300, 400], phi=[0.5, 1]).table
    assert len(table) == 8 and (table["status"] == "converged").all()
    assert list(table["phi"]) == [0.5] * 4 + [1.0] * 4 and list(table["t1_K"][:2]) == [300, 400]


LOX_LH2_LINES = ["reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188", "end"]


@pytest.mark.parametrize("prob, pc, oxf", [
    ("prob rocket equilibrium p,bar=60,70,80 o/f=6 pi/p=10,100,1000 sub=1.5 sup=5,25", [60, 70, 80], [6] * 3),
    ("prob rocket equilibrium p,bar=50 o/f=5,6 sup=5,25", [50, 50], [5, 6]),
    ("prob rocket frozen nfz=2 p,bar=60,70 o/f=6 pi/p=10 sup=25", [60, 70], [6, 6]),
    ("prob rocket fac ac/at=2 p,bar=60,70 o/f=6 sub=1.5 sup=5", [60, 70], [6, 6]),
], ids=["pressures", "ratios", "frozen", "finite_area"])
def test_a_rocket_batch_carries_its_estimate_as_a_keyword_list_does(prob, pc, oxf):
    """Each chamber starts from the one before as the next pressure or ratio of a keyword
    list does: the last chamber's page equals the keyword run's last page."""
    run = _runner.run([prob] + LOX_LH2_LINES)
    got = _runner.batch("rocket", [prob] + LOX_LH2_LINES, np.array(pc, dtype=float), oxf=np.array(oxf, dtype=float))
    npt = run.blocks["indx"]["npt"]
    assert got["npt"][-1] == npt
    for block, members in (("prtout", results.PRTOUT_MEMBERS), ("rockt", ("app", "aeat", "spim", "vaci", "vmoc"))):
        for m in members:
            np.testing.assert_allclose(got[m][-1, :npt], run.blocks[block][m][:npt], rtol=1e-10, atol=0, err_msg=m)


LOX_LH2 = [vorel.Reactant("H2(L)", temperature=20.271), vorel.Reactant("O2(L)", role="oxid", temperature=90.188)]


@pytest.mark.parametrize("kwargs", [
    dict(pi_p=[10, 100], sub=[1.5], sup=[5, 25, 40, 60]),  # two pages of exits
    dict(frozen=True, nfz=2, pi_p=[1.5, 68], sup=[40]),   # an exit upstream of the freezing point
    dict(acat=2, sub=[1.5, 3], sup=[5]),                   # a subsonic ratio wider than the combustor
], ids=["equilibrium", "frozen", "finite_area"])
def test_rockets_in_one_call_equal_a_keyword_run_per_chamber(kwargs):
    batch = vorel.rocket(LOX_LH2, pc=[50, 70], o_f=[5, 6], **kwargs).table
    alone = vorel.rocket(LOX_LH2, pc=[50, 70], o_f=[5, 6], report=True, **kwargs).table
    assert list(batch.columns) == list(alone.columns)
    assert batch[["station", "exit", "status", "kind", "message"]].fillna("").equals(
        alone[["station", "exit", "status", "kind", "message"]].fillna(""))
    numbers = [c for c in batch.columns if batch[c].dtype.kind == "f"]
    # each chamber from the one before: the same answers within the iteration's tolerances
    np.testing.assert_allclose(batch[numbers], alone[numbers], rtol=2e-6, atol=1e-12)


def test_a_failed_chamber_keeps_its_rows_and_leaves_the_next_one_as_it_would_be():
    lines = ["prob rocket equilibrium p,bar=50 o/f=6 sup=10",
             "reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188", "output siunit", "end"]
    got = _runner.batch("rocket", lines, np.array([50.0, -1.0, 70.0]))
    points = got["points"]
    failed = points["status"][points["chamber"] == 1]
    assert list(failed) == [_batch.statuses.index("failed") + 1]
    assert "NO ROCKET FROM PC=-1.00000E+00 BAR" in got["messages"][points["message"][points["chamber"] == 1][0]]
    alone = _runner.batch("rocket", lines, np.array([70.0]))
    np.testing.assert_allclose(got["spim"][2], alone["spim"][0], rtol=1e-6)
    assert got["npt"].tolist() == [3, 0, 3]


AIR = [vorel.Reactant("Air", role="oxid", amount=100, temperature=300)]
ARGON_MIX = [vorel.Reactant("H2", amount=2, basis="mole", temperature=296),
             vorel.Reactant("O2", role="oxid", amount=1, basis="mole", temperature=296),
             vorel.Reactant("Ar", role="oxid", amount=17, basis="mole", temperature=296)]


@pytest.mark.parametrize("reactants, kwargs", [
    (AIR, dict(p=0.1, t=300, u1=[100, 2000, 3000], reflected=True, transport=True)),  # one slower than sound
    (AIR, dict(p=0.1, t=300, mach1=[0.5, 3, 5], frozen=True, reflected=True)),  # the reactants' composition
    (ARGON_MIX, dict(p=0.05, t=296, mach1=[5, 6], o_f=[10.5, 9.5], reflected=True)),  # two ratios in one call
], ids=["equilibrium", "frozen", "ratios"])
def test_shocks_in_one_call_equal_a_keyword_run_per_ratio(reactants, kwargs):
    batch = vorel.shock(reactants, **kwargs).table
    alone = vorel.shock(reactants, report=True, **kwargs).table
    assert list(batch.columns) == list(alone.columns)
    assert batch[["station", "status", "kind", "message"]].fillna("").equals(
        alone[["station", "status", "kind", "message"]].fillna(""))
    numbers = [c for c in batch.columns if batch[c].dtype.kind == "f"]
    np.testing.assert_allclose(batch[numbers], alone[numbers], rtol=1e-9, atol=1e-12)
