"""The command's recovery of failed points on the bundled library: a case run again with
the condensed species the free-energy test picks, the points a failed first point cut off
run as cases of their own, every recovery said; the raw engine run unchanged."""

import subprocess
import sys

import numpy as np
import pytest

import py_vorel
import vorel
from vorel import cli, recovery

CH4_O2 = "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CASES = {
    # ice must be there from the start: the gas-only iteration ends in a singular matrix
    # and the iteration limit
    "cold": ["prob tp p,bar=1 t,k=250 o/f=4", CH4_O2, "end"],
    # the oxygen left over has no product to go to: no insert helps, the second pressure
    # is run alone
    "unreachable": ["prob tp p,bar=1,10 t,k=250 o/f=8", H2_O2, "only H2O H2O(cr)", "end"],
    # an enthalpy no product reaches: said so, and nothing is tried
    "below_data": ["prob hp p,bar=1,10 h/r=-30000 o/f=8", H2_O2, "end"],
    "good": ["prob tp p,bar=1 t,k=3000 o/f=8", H2_O2, "end"],
    # water at 300 K, 1 bar: nearly all liquid, the point converges with a warning
    "water": ["prob tp p,bar=1 t,k=300 o/f=7.936", H2_O2, "insert H2O(L)", "end"],
    # the same without the insert: the recovery inserts the liquid, and its run warns
    "water_recovered": ["prob tp p,bar=1 t,k=300,350", "reac name H2 mol=2 t,k=298.15 name O2 mol=1 t,k=298.15",
                        "end"],
    # graphite must be there from the start of the chamber; the stations follow from it
    "rich_rocket": ["prob rocket equilibrium p,bar=20 o/f=0.1 pi/p=10,1000",
                    "reac fuel RP-1 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.188", "end"],
}


def vorel_command(*args):
    return subprocess.run([sys.executable, "-m", "vorel", *args], capture_output=True, text=True, timeout=300)


@pytest.fixture(scope="module")
def cases(tmp_path_factory):
    directory = tmp_path_factory.mktemp("recovery")
    assert vorel_command("compile", "--quiet", str(directory)).returncode == 0
    paths = {}
    for name, lines in CASES.items():
        paths[name] = directory / f"{name}.inp"
        paths[name].write_text("\n".join(lines) + "\n")
    return paths


def test_cold_case_recovers_with_an_insert_and_says_so(cases):
    case = cases["cold"]
    done = vorel_command("run", str(case))
    assert done.returncode == 0, done.stderr
    (line,) = done.stderr.splitlines()
    assert line.startswith(f"vorel: recovery of {case}, case 1: point 1 failed: 50 ITERATIONS DID NOT SATISFY")
    assert "; run again with insert C(gr): 1 of 1 points converged, holding H2O(cr) (see " in line
    report = line.rsplit("(see ", 1)[1].rstrip(")")
    text = open(report).read()
    assert "C(gr)          INSERTED" in text and "H2O(cr)" in text
    kept = report.rsplit("/", 1)[1][:-4]  # the attempts that were not kept are removed
    assert sorted(p.name for p in case.parent.glob("cold-recovery*")) == [kept + ".inp", kept + ".out"]


def test_no_recover_keeps_the_failure_and_names_the_fix(cases):
    done = vorel_command("run", "--no-recover", str(cases["cold"]))
    assert done.returncode == 1
    (line,) = done.stderr.splitlines()
    assert "50 ITERATIONS DID NOT SATISFY" in line and "insert dataset" in line and "--no-recover" in line


def test_raw_engine_run_ends_as_before(cases, monkeypatch):
    monkeypatch.chdir(cases["cold"].parent)
    py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel("", "cold.inp", 1, 1)
    (case,) = vorel.outcome()["cases"]
    assert [(p["status"], p["kind"]) for p in case["points"]] == [("failed", "iteration_limit")]
    assert "INSERTED" not in (cases["cold"].parent / "cold.out").read_text()


def test_recovered_point_agrees_with_cantera(cases):
    pytest.importorskip("cantera")
    sys.path.insert(0, str(__import__("pathlib").Path(__file__).resolve().parent.parent))
    from support import cantera_reference as cr

    result = cli.run(str(cases["cold"]))
    (account,) = result["recoveries"]
    assert account["recovered"] and result["status"] == cli.COMPLETE
    # run the recovered input once more, so that the state blocks hold its point
    directory = str(cases["cold"].parent)
    chosen = account["report"][:-4] + ".inp"
    record = cli.run_engine(directory, chosen.rsplit("/", 1)[1])
    assert record["cases"][0]["points"][0]["status"] == "converged"
    import cantera as ct

    eng = cr.engine_result()
    elements = [py_vorel.cdata.elmt[i].decode().strip() for i in range(int(py_vorel.indx.nlm))]
    # the element rows as atom counts again (the iteration may have left another basis)
    species = recovery.library_species(cli.LIBRARY_TEXT)
    for j in range(int(py_vorel.indx.ngc)):
        formula = dict(species[bytes(py_vorel.cdata.prod[j + 1]).decode("latin-1").strip()][0])
        for i, e in enumerate(elements):
            py_vorel.miscr.a[i, j] = formula.get(e.upper(), 0.0)
    # 1 kg of CH4 and 4 kg of O2 (o/f = 4 by mass), the reactants weighed with the engine's
    # atomic weights as it weighs them, then per kg in Cantera's weights
    weight = {e.upper(): float(py_vorel.miscr.atwt[i]) for i, e in enumerate(elements)}
    ch4, o2 = weight["C"] + 4 * weight["H"], 2 * weight["O"]
    b = {"C": 1.0 / ch4 / 5.0, "H": 4.0 / ch4 / 5.0, "O": 2.0 * 4.0 / o2 / 5.0}
    mass = sum(b[e] * ct.Element(e.capitalize()).weight for e in b)
    ref = cr.Reference([b[e.upper()] / mass for e in elements]).equilibrate("TP", t=250.0, p=1.0)
    for name, x in ref["X"].items():
        assert eng["X"].get(name, 0.0) == pytest.approx(x, abs=6e-7)
    assert set(eng["condensed"]) >= {"H2O(cr)"}


def test_remaining_points_run_as_a_case_of_their_own(cases):
    result = cli.run(str(cases["unreachable"]))
    assert result["status"] == cli.FAILED
    (account,) = result["recoveries"]
    assert not account["recovered"] and account["unreached"] == 1
    tried = [a["inserted"] for a in account["attempts"] if a["inserted"]]
    assert ["H2O(cr)"] in tried and all(a["result"]["converged"] == 0 for a in account["attempts"])
    (part,) = account["remaining"]
    assert part["points"]["p"] == [2, None]  # the second pressure, alone
    prob = open(part["input"]).read().splitlines()[0]
    assert prob.startswith("prob tp p,bar=10 ") and "t,k=250" in prob
    assert any("the points after it run as a case of their own" in line for line in result["lines"])


def test_an_enthalpy_below_the_data_is_said_and_not_recovered(cases):
    result = cli.run(str(cases["below_data"]))
    assert result["status"] == cli.FAILED and result["recoveries"] == []
    (line,) = result["lines"]
    assert "ASSIGNED H/R = -30000.0000 LIES BELOW THE EQUILIBRIUM AT 200.00 K" in line
    assert "the point lies beyond the species data" in line


def test_good_case_runs_no_recovery(cases):
    result = cli.run(str(cases["good"]))
    assert (result["status"], result["recoveries"], result["lines"]) == (cli.COMPLETE, [], [])


@pytest.mark.parametrize("lines, expected", [
    (["prob tp p,bar=1,10 t,k=300,400,500 o/f=2,4", "reac x", "end"],
     [("prob tp p,bar=1 t,k=400,500 o/f=2", {"t"}), ("prob tp p,bar=10 t,k=300,400,500 o/f=2", {"p"}),
      ("prob tp p,bar=1,10 t,k=300,400,500 o/f=4", {"ratio"})]),
    # the failed point is the last temperature of its pressure: nothing after it there
    (["prob case=ab hp  p(atm)=1,2", "   t,k=3800 phi=1", "reac x", "end"],
     [("prob case=ab hp p(atm)=2 t,k=3800 phi=1", {"p"})]),
])
def test_remaining_points_as_prob_datasets(lines, expected):
    (datasets,) = recovery.split_cases(lines)
    record = {"points": [{"status": "failed", "ratio": 1, "ip": 1, "it": 1}]}
    got = [(prob[0], {k for k, v in choice.items() if v[1] is None})
           for prob, choice in recovery.remaining_cases(datasets, record)]
    assert [g[0] for g in got] == [e[0] for e in expected]
    assert [g[1] for g in got] == [e[1] for e in expected]


def test_free_energy_test_picks_the_stable_phase():
    species = recovery.library_species(cli.LIBRARY_TEXT)
    products = ["H2O(cr)", "H2O(L)", "C(gr)"]
    assert recovery.stable_condensed(products, species, [250.0], 1.0)[:2] == ["C(gr)", "H2O(cr)"]
    # at 350 K, 1 bar water is liquid; at 350 K and 0.01 bar it is vapour
    assert "H2O(L)" in recovery.stable_condensed(products, species, [350.0], 1.0)
    assert "H2O(L)" not in recovery.stable_condensed(products, species, [350.0], 0.01)
    assert recovery.stable_condensed(["H2O(cr)", "H2O(L)"], species, [600.0], 1.0) == []


def test_the_engine_gives_the_free_energies_of_the_library_text():
    """The free-energy test takes g/RT from the engine's own species functions for the
    case it ran last: the same values as the library text's intervals, and the same
    candidates."""
    reactants = [vorel.Reactant("CH4"), vorel.Reactant("O2", "oxid")]
    vorel.equilibrium(reactants, "tp", p=1, t=300, o_f=4)
    species = recovery.library_species(cli.LIBRARY_TEXT)
    temperatures = [250.0, 350.0, 600.0, 2500.0]
    engine = recovery.engine_g_over_rt(temperatures)
    for t in temperatures:
        assert len(engine[t]) > 20
        for name, g in engine[t].items():
            text = recovery.g_over_rt(species[name][2], t)
            if text is None:  # a gas below its data: the engine carries its first range on
                assert not species[name][1]
                continue
            assert g == pytest.approx(text, rel=1e-12, abs=1e-9), (name, t)
    products = ["H2O(cr)", "H2O(L)", "C(gr)"]
    for t, p in ((250.0, 1.0), (350.0, 1.0), (350.0, 0.01)):
        assert (recovery.stable_condensed(products, species, [t], p, g=engine)
                == recovery.stable_condensed(products, species, [t], p))


def test_equilibrium_recovers_a_cold_point_as_the_command_does(cases):
    """CH4/O2 at 250 K fails alone; recover=True brings it through with the insert the
    command keeps, to the command's numbers."""
    reactants = [vorel.Reactant("CH4"), vorel.Reactant("O2", "oxid")]
    plain = vorel.equilibrium(reactants, "tp", p=1, t=[250, 300], o_f=4)
    assert plain.table["kind"].iloc[0] in recovery.RECOVERABLE
    got = vorel.equilibrium(reactants, "tp", p=1, t=[250, 300], o_f=4, recover=True)
    table = got.table
    assert list(table["status"]) == ["converged", "converged"] and list(table["inserted"]) == ["C(gr)", ""]
    assert got.recoveries == [{"inserted": ["C(gr)"], "rows": [0], "recovered": [0]}]
    command = cli.run(str(cases["cold"]))
    (account,) = command["recoveries"]
    assert account["recovered"] and account["inserted"] == ["C(gr)"]
    (printed,) = cli.report_tables_of(account["report"])
    for name in ("H2O(cr)", "CO2", "O2", "H2O"):
        # as printed: five decimals
        assert table[f"x_{name}"].iloc[0] == pytest.approx(float(printed[f"x_{name}"].iloc[0]), abs=5.1e-6)
    # the row converged at 300 K is the plain call's own
    assert table.iloc[1]["x_H2O(L)"] == plain.table.iloc[1]["x_H2O(L)"]


def test_warnings_of_a_successful_run_are_passed_on(cases):
    case = cases["water"]
    done = vorel_command("run", "--quiet", str(case))
    assert done.returncode == 0 and done.stdout == ""
    (line,) = done.stderr.splitlines()
    assert line.startswith(f"vorel: warning in {case}, case 1, point 1: WARNING! RESULTS MAY BE WRONG FOR POINT 1 "
                           "DUE TO LOW MOLE FRACTION OF GASES (")


def test_warnings_of_a_recovered_run_are_passed_on(cases):
    case = cases["water_recovered"]
    done = vorel_command("run", "--quiet", str(case))
    assert done.returncode == 0
    lines = done.stderr.splitlines()
    assert lines[0].startswith(f"vorel: recovery of {case}, case 1: point 1 failed: ")
    report = lines[0].split("(see ")[1].rstrip(")")
    assert "run again with insert H2O(L): 2 of 2 points converged" in lines[0]
    for k, line in enumerate(lines[1:], start=1):
        assert line.startswith(f"vorel: warning in {case}, case 1, recovery run {report}, point {k}: WARNING! "
                               f"RESULTS MAY BE WRONG FOR POINT {k} DUE TO LOW MOLE FRACTION OF GASES (")
    assert len(lines) == 3


def test_help_names_the_option():
    assert "--no-recover" in vorel_command("run", "--help").stdout


def test_an_insert_kept_beyond_its_data_does_not_count(tmp_path):
    # carbon-rich at assigned energy and volume: with graphite inserted the engine ends at
    # 5234 K holding it, above the top of its data (5000 K)
    case = tmp_path / "hot.inp"
    case.write_text("\n".join(["prob uv o/f=5.160211439509816 v,cc/g=3.479871953231717",
                               "reac fuel C5H6,3en-1yne wt%=100 t,k=298.15 oxid C6 wt%=100 t,k=298.15",
                               "end"]) + "\n")
    result = cli.run(str(case))
    (account,) = result["recoveries"]
    graphite = [a for a in account["attempts"] if a["inserted"] == ["C(gr)"]]
    assert graphite and graphite[0]["result"]["beyond_range"][0].startswith("C(gr) at 52")
    # only the attempts holding graphite there converge: none counts, none is kept
    converging = [a for a in account["attempts"] if a["result"]["converged"]]
    assert converging and all("C(gr)" in a["inserted"] and a["result"]["beyond_range"] for a in converging)
    assert (account["recovered"], account["inserted"], account["report"]) == (False, [], None)
    assert result["status"] == cli.FAILED and all(a["report"] is None for a in converging)


def library_g_over_rt(name, t):
    """g/RT of a one-interval condensed entry of the bundled library text at t (None
    outside its interval), read from its coefficient lines and evaluated by Cantera."""
    ct = pytest.importorskip("cantera")
    lines = open(cli.LIBRARY_TEXT, encoding="ascii").read().splitlines()
    i = next(k for k in range(len(lines) - 1) if lines[k][:15].rstrip() == name and lines[k + 1][:2] == " 1")
    lo, hi = float(lines[i + 2][:11]), float(lines[i + 2][11:22])
    fields = [lines[i + 3 + n][16 * k:16 * k + 16].strip() or "0" for n in (0, 1) for k in range(5)]
    a = [float(v.replace("D", "E")) for v in fields]
    thermo = ct.Nasa9PolyMultiTempRegion(lo, hi, 1e5, [1, lo, hi, *a[:7], *a[8:]])
    return thermo.h(t) / (ct.gas_constant * t) - thermo.s(t) / ct.gas_constant if lo <= t <= hi else None


OCTANES = ("C8H18(L)", "C8H18(L),isooct")


@pytest.mark.parametrize("t", [250.0, 350.0])
def test_of_two_liquids_of_one_formula_the_lower_g_is_inserted(cases, t):
    # Without a condensed phase the carbon has too few gases to go to: the point fails
    # with the iteration limit. Both octanes hold t in their interval; the lower g/RT one
    # is isooctane at 250 K and n-octane at 350 K.
    g = {name: library_g_over_rt(name, t) for name in OCTANES}
    assert abs(g[OCTANES[0]] - g[OCTANES[1]]) > 0.1, g
    lower = min(g, key=g.get)
    case = cases["cold"].parent / f"octane{t:.0f}.inp"
    case.write_text("\n".join([f"prob tp p,bar=1 t,k={t}", "reac fuel C8H18(L) wt%=100 t,k=298.15",
                               "only CH4 C2H4 " + " ".join(OCTANES), "end"]) + "\n")
    result = cli.run(str(case))
    (account,) = result["recoveries"]
    assert account["failed"][0]["kind"] == "iteration_limit"
    assert account["recovered"] and account["inserted"] == [lower]
    assert [a["inserted"] for a in account["attempts"]] == [[], [lower]]
    assert result["status"] == cli.COMPLETE


def test_rocket_recovers_a_carbon_rich_chamber_with_all_its_stations(cases):
    """RP-1/LOX at O/F 0.1 fails in the chamber (graphite is missing from the start) and
    the stations after it are never reached; recover=True solves that chamber again with
    C(gr) inserted, every station of it, and leaves the other ratio's rows as they were;
    the command brings the case through with the same insert, to the same numbers."""
    reactants = [vorel.Reactant("RP-1"), vorel.Reactant("O2(L)", "oxid", temperature=90.188)]
    args = dict(pc=20, o_f=[0.1, 2.6], pi_p=[10, 1000])
    plain = vorel.rocket(reactants, **args).table
    assert plain["kind"].iloc[0] in recovery.RECOVERABLE
    assert list(plain["kind"].iloc[1:4]) == ["not_reached"] * 3
    got = vorel.rocket(reactants, **args, recover=True)
    table = got.table
    assert (table["status"] == "converged").all()
    assert list(table["inserted"]) == ["C(gr)"] * 4 + [""] * 4
    assert got.recoveries == [{"inserted": ["C(gr)"], "rows": [0, 1, 2, 3], "recovered": [0, 1, 2, 3]}]
    assert (table["x_C(gr)"].iloc[:4] > 0.5).all()
    inserted = vorel.rocket(reactants, pc=20, o_f=0.1, pi_p=[10, 1000], insert=["C(gr)"]).table
    for column in ("t_K", "p_bar", "isp_m_s", "x_C(gr)", "x_CH4"):
        np.testing.assert_allclose(table[column].iloc[:4], inserted[column], rtol=1e-12, err_msg=column)
    for column in ("t_K", "isp_m_s", "x_H2O"):
        np.testing.assert_array_equal(table[column].iloc[4:], plain[column].iloc[4:], err_msg=column)
    command = cli.run(str(cases["rich_rocket"]))
    (account,) = command["recoveries"]
    assert account["recovered"] and account["inserted"] == ["C(gr)"]
    (printed,) = cli.report_tables_of(account["report"])
    np.testing.assert_allclose(printed["t_K"].astype(float), table["t_K"].iloc[:4], atol=0.0051)  # two decimals
    np.testing.assert_allclose(printed["x_C(gr)"].astype(float), table["x_C(gr)"].iloc[:4], atol=5.1e-6)


PRESSURES = [str(k) for k in range(1, 31)]


@pytest.mark.parametrize("prob, lists", [
    # a later temperature list takes the place of an earlier one
    ("prob tp t,k=300 p,bar=1 t,k=400,500 o/f=2", {"t": (3, 2), "p": (2, 1), "ratio": (4, 1)}),
    # the first ratio list is the case's; a later one is passed over
    ("prob hp p,bar=1 phi=1,2 o/f=3,4,5", {"t": (None, 1), "p": (1, 1), "ratio": (2, 2)}),
    # densities are the states of a volume problem; tces is no temperature list
    ("prob tv rho,g/cc=1,2 tces=3000 t,k=300", {"t": (3, 1), "p": (1, 2), "ratio": (None, 0)}),
    # pressure ratios are no pressures; a ratio list at the end of a line going on
    ("prob rocket p,psi=300 pi/p=10,100\n  r,eq.ratio=1,2", {"t": (None, 1), "p": (1, 1), "ratio": (3, 2)}),
    # the reader keeps 26 pressures, and says which list it cut
    ("prob tp p,bar=" + ",".join(PRESSURES) + " t,k=300", {"t": (2, 1), "p": (1, 26), "ratio": (None, 0)}),
])
def test_point_lists_are_the_ones_the_engine_reads(prob, lists):
    groups = recovery.problem_groups(prob.splitlines())
    assert recovery.point_lists(groups) == lists


def test_points_past_the_readers_limit_are_no_remaining_points():
    (datasets,) = recovery.split_cases(["prob tp p,bar=" + ",".join(PRESSURES) + " t,k=300", "reac x", "end"])
    record = {"points": [{"status": "failed", "ratio": 1, "ip": 1, "it": 1}]}
    ((prob, choice),) = recovery.remaining_cases(datasets, record)
    assert choice["p"] == (1, None)
    assert prob == ["prob tp p,bar=" + ",".join(PRESSURES[1:26]) + " t,k=300"]


def test_reading_the_lists_leaves_the_last_run_as_it_was():
    reactants = [vorel.Reactant("H2"), vorel.Reactant("O2", "oxid")]
    vorel.equilibrium(reactants, "tp", p=[1, 10], t=3000, o_f=8)
    before = vorel.outcome()
    io = py_vorel.kio_comm
    switches = int(io.makeio[()]), int(io.nline[()]), int(io.nlinesset[()]), int(py_vorel.reactn.nreac[()])
    recovery.point_lists(recovery.problem_groups(["prob hp p,bar=1,2,3 t,k=300 o/f=1"]))
    assert vorel.outcome() == before
    assert (int(io.makeio[()]), int(io.nline[()]), int(io.nlinesset[()]), int(py_vorel.reactn.nreac[()])) == switches
