"""Rocket performance run through the driver on the bundled species library: chamber,
throat and exit points in equilibrium and frozen expansion (from the chamber and from the
throat) against a Cantera reference on exactly the species data the engine loaded
(support.rocket_reference), a case with condensed alumina through the nozzle, the two
passes of one case, pages of eight columns, the warnings of the sequence and the frozen
failures."""

import os

import numpy as np
import pytest

import py_vorel
from support import run_case
from support.rocket_reference import RocketReference

rockt, prtout, indx = py_vorel.rockt, py_vorel.prtout, py_vorel.indx

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
LIBRARY_TEXT = os.path.join(ROOT, "python", "vorel", "data", "thermo.inp")

H_O = "H H2 O O2 OH H2O HO2 H2O2"
PROPELLANTS = {
    "H2/O2": ("reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188", H_O),
    "CH4/O2": ("reac fuel CH4 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.188",
               H_O + " C CO CO2 CH4 CH2O CH3"),
    "N2O4/N2H4": ("reac fuel N2H4(L) wt%=100 t,k=298.15 oxid N2O4(L) wt%=100 t,k=298.15",
                  H_O + " N N2 NO NO2 N2O NH NH2 NH3 HNO"),
}
# Propellants, O/F and chamber pressure (bar).
CASES = [("H2/O2", 4.0, 10.0), ("H2/O2", 6.0, 70.0), ("H2/O2", 8.0, 200.0),
         ("CH4/O2", 2.5, 20.0), ("CH4/O2", 3.5, 100.0),
         ("N2O4/N2H4", 1.0, 30.0), ("N2O4/N2H4", 1.4, 100.0)]
MODES = {"equilibrium": ("rocket equilibrium", None), "frozen nfz=1": ("rocket frozen nfz=1", 1),
         "frozen nfz=2": ("rocket frozen nfz=2", 2)}
RATIOS, SUBSONIC, SUPERSONIC = (10.0, 100.0, 1000.0), (1.5,), (5.0, 25.0)


def case_lines(prob, reactants, only, extra=()):
    return [f"prob case=ROCKET {prob}", reactants, "only " + only, "output siunit", *extra, "end"]


def run(directory, prob, reactants, only, extra=(), make_out_files=1):
    return run_case(directory, case_lines(prob, reactants, only, extra), make_out_files=make_out_files, read_data=1)


def row_values(report, label, page=-1):
    """The numbers of a report row on a page (the last by default); the chamber column
    of a performance row is blank and gives no entry."""
    lines = [l for l in report if l[:16] == " " + label.ljust(15)]
    body = lines[page][16:]
    return [float(body[i:i + 9]) for i in range(0, len(body), 9) if body[i:i + 9].strip()]


def assert_columns(report, columns, rel, t_abs):
    """The columns of the last page against the reference columns of the same points
    (from the throat on for the performance parameters); CF from its printed row, which
    has 4 decimals."""
    npt = int(indx.npt)
    assert npt == len(columns)
    cf = row_values(report, "CF")
    for k in range(1, npt + 1):
        ref = columns[k - 1]
        i = k - 1
        assert abs(prtout.ttt[i] - ref["T"]) <= t_abs, (k, prtout.ttt[i], ref["T"])
        assert rockt.app[i] == pytest.approx(ref["pinf_p"], rel=rel), k
        if k == 1:
            continue
        assert rockt.spim[i] == pytest.approx(ref["isp"], rel=rel), k
        assert rockt.vaci[i] == pytest.approx(ref["ivac"], rel=rel), k
        assert rockt.aeat[i] == pytest.approx(ref["aeat"], rel=rel), k
        assert abs(cf[k - 2] - ref["cf"]) <= rel * ref["cf"] + 5e-5, (k, cf[k - 2], ref["cf"])
    assert rockt.cstr == pytest.approx(columns[0]["cstar"], rel=rel)


@pytest.mark.parametrize("mode", sorted(MODES))
@pytest.mark.parametrize("propellants,oxf,pc", CASES)
def test_performance_matches_the_reference(library_dir, propellants, oxf, pc, mode):
    prob, nfz = MODES[mode]
    reactants, only = PROPELLANTS[propellants]
    ratios = ",".join(f"{r:g}" for r in RATIOS)
    report = run(library_dir, f"{prob} p,bar={pc:g} o/f={oxf:g} pi/p={ratios} sub=1.5 sup=5,25", reactants, only)
    # From the throat on, a frozen pass has no subsonic points.
    subsonic = () if nfz == 2 else SUBSONIC
    columns = RocketReference(LIBRARY_TEXT).run(pc, RATIOS, subsonic, SUPERSONIC, frozen=nfz)
    assert_columns(report, columns, rel=1e-4, t_abs=0.05)
    if nfz == 2:
        assert any("SUBSONIC AREA" in l for l in report)


ALUMINA = ("reac fuel Al(cr) wt%=40 t,k=298.15 fuel H2(L) wt%=60 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188",
           "Al AlO AlOH AlO2 AlO2H Al2O Al2O2 Al2O3 Al2O3(cr) Al2O3(L) AlH " + H_O)


def test_alumina_liquid_in_the_chamber_freezes_in_the_nozzle(library_dir):
    reactants, only = ALUMINA
    report = run(library_dir, "rocket equilibrium p,bar=70 o/f=2 pi/p=10,100,1000 sup=5", reactants, only)
    columns = RocketReference(LIBRARY_TEXT).run(70.0, (10.0, 100.0, 1000.0), (), (5.0,))
    assert_columns(report, columns, rel=1e-3, t_abs=0.05)
    names = [py_vorel.cdata.prod[j].decode().strip() for j in range(int(indx.ngc) + 1)]
    en = py_vorel.comp.en
    for k, ref in enumerate(columns):
        phase = "Al2O3(L)" if k < 2 else "Al2O3(cr)"
        assert list(ref["state"].condensed) == [phase]
        moles = sum(en[j - 1, k] for j in range(1, len(names)) if names[j] == phase)
        assert moles == pytest.approx(ref["state"].condensed[phase], rel=1e-3), k


@pytest.mark.parametrize("oxf,discontinuity", [(1.5, False), (1.54, True)])
def test_throat_where_the_alumina_freezes(library_dir, oxf, discontinuity):
    # The expansion reaches the melting point of the alumina (2327 K) near the throat.
    # At O/F 1.5 the sonic point lies on the isotherm where liquid and crystal coexist;
    # at 1.54 the sound speed jumps there and the throat is placed at the phase change,
    # its gammas set to 0 (Mach number 0 on the page). The reference takes the sonic
    # point of largest mass flux, the coexistence treated as a mixture of both phases.
    reactants, only = ALUMINA
    report = run(library_dir, f"rocket equilibrium p,bar=70 o/f={oxf:g} pi/p=10 sup=5", reactants, only)
    columns = RocketReference(LIBRARY_TEXT).run(70.0, (10.0,), (), (5.0,))
    assert_columns(report, columns, rel=1e-3, t_abs=0.05)
    assert abs(prtout.ttt[1] - 2327.0) <= 0.05
    assert set(columns[1]["state"].condensed) == {"Al2O3(cr)", "Al2O3(L)"}
    warned = any("DISCONTINUITY AT THE THROAT" in l for l in report)
    assert warned == discontinuity
    assert (prtout.gammas[1] == 0.0) == discontinuity and (rockt.vmoc[1] == 0.0) == discontinuity


def test_equilibrium_pass_then_frozen_pass(library_dir):
    reactants, only = PROPELLANTS["H2/O2"]
    args = "p,bar=50 o/f=6 pi/p=10,100 sup=5"
    both = run(library_dir, f"rocket equilibrium frozen nfz=1 {args}", reactants, only)
    after_both = {m: getattr(rockt, m)[:6].copy() for m in ("app", "aeat", "spim", "vaci")}
    t_both = prtout.ttt[:6].copy()
    frozen = run(library_dir, f"rocket frozen nfz=1 {args}", reactants, only)
    for m, v in after_both.items():
        np.testing.assert_allclose(v, getattr(rockt, m)[:6], rtol=1e-12, err_msg=m)
    np.testing.assert_allclose(t_both, prtout.ttt[:6], rtol=1e-12)
    equilibrium = run(library_dir, f"rocket equilibrium {args}", reactants, only)
    title = "THEORETICAL ROCKET PERFORMANCE ASSUMING"
    assert [l.split(title)[1] for l in both if title in l] == [" EQUILIBRIUM", " FROZEN COMPOSITION"]
    # The equilibrium page of the two passes is the page of the equilibrium-only run.
    for label in ("Pinf/P", "T, K", "Ae/At", "CSTAR, M/SEC", "Isp, M/SEC", "MACH NUMBER"):
        assert row_values(both, label, page=0) == row_values(equilibrium, label), label
        assert row_values(both, label, page=1) == row_values(frozen, label), label


def test_nine_exits_run_onto_a_second_page(library_dir, tmp_path):
    reactants, only = PROPELLANTS["H2/O2"]
    ratios = (2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0)
    report = run(library_dir, "rocket equilibrium p,bar=50 o/f=6 pi/p=" + ",".join(f"{r:g}" for r in ratios),
                 reactants, only, extra=["outp plot pi/p t isp ae"])
    heads = [l for l in report if l.startswith(" " * 17 + "CHAMBER   THROAT")]
    assert [h.count("EXIT") for h in heads] == [6, 3]
    assert int(indx.npt) == 5
    columns = RocketReference(LIBRARY_TEXT).run(50.0, ratios)
    # The second page repeats chamber and throat, then the last three exits.
    assert_columns(report, columns[:2] + columns[8:], rel=1e-4, t_abs=0.05)
    # One plot row per point: chamber, throat and nine exits, in order.
    rows = [l.split() for l in (library_dir / "case.plt").read_text().splitlines() if not l.startswith("#")]
    assert len(rows) == 11
    got = np.array([[float(v) for v in r] for r in rows])
    ref = np.array([[c["pinf_p"], c["T"], c.get("isp", 0.0), c.get("aeat", 0.0)] for c in columns])
    np.testing.assert_allclose(got, ref, rtol=1e-4, atol=0.05)


@pytest.mark.parametrize("prob,warning", [
    ("rocket equilibrium frozen nfz=3 pi/p=10,100,1000 sup=5,25",
     " NUMBER OF POINTS IS >  6 (ROCKET)"),
    ("rocket equilibrium frozen nfz=2 pi/p=10 sub=1.5 sup=5",
     " RATIOS WERE OMITTED SINCE nfz IS GREATER THAN 1 (ROCKET)"),
    ("rocket equilibrium frozen nfz=4 pi/p=10,100,50 sup=50",
     " PRESSURE RATIOS WERE LESS THAN THE VALUE AT POINT nfz =  4 (ROCKET)"),
    ("rocket equilibrium frozen nfz=3 pi/p=100 sup=3,50,200",
     " SUPERSONIC AREA RATIOS WERE LESS THAN THE VALUE AT POINT nfz =  3 (ROCKET)"),
    ("rocket equilibrium frozen nfz=3 pi/p=1.2,10",
     " THAN 1. FROZEN PERFORMANCE CALCULATIONS WERE OMITTED (ROCKET)"),
])
def test_warnings_of_the_sequence(library_dir, prob, warning):
    reactants, only = PROPELLANTS["H2/O2"]
    report = run(library_dir, f"{prob} p,bar=50 o/f=6", reactants, only)
    i = report.index(warning)
    assert report[i - 2] == "" and report[i - 1].startswith(" WARNING!!")


@pytest.mark.parametrize("prob,app,aeat", [
    # Chamber, throat, Pinf/P 10, the freezing point 100; 50 lies upstream of it.
    ("nfz=4 pi/p=10,100,50 sup=50", [10.0, 100.0], [50.0]),
    # Chamber, throat, the freezing point 100 (A/At about 12); A/At 3 lies upstream.
    ("nfz=3 pi/p=100 sup=3,50,200", [100.0], [50.0, 200.0]),
])
def test_points_upstream_of_the_freezing_point_are_left_out(library_dir, prob, app, aeat):
    reactants, only = PROPELLANTS["H2/O2"]
    report = run(library_dir, f"rocket equilibrium frozen {prob} p,bar=50 o/f=6", reactants, only)
    assert sum("ASSUMING FROZEN" in l for l in report) == 1
    npt = int(indx.npt)
    assert npt == 2 + len(app) + len(aeat)
    assert list(rockt.app[2:2 + len(app)]) == app
    assert list(rockt.aeat[2 + len(app):npt]) == aeat
    # The frozen columns after the freezing point hold its composition's molecular weight.
    nfz = int(rockt.nfz)
    assert all(prtout.wm[k] == prtout.wm[nfz - 1] for k in range(nfz, npt))


def test_frozen_pass_without_its_freezing_point(library_dir):
    # nfz = 3 with chamber and throat only: no equilibrium point has the frozen set.
    reactants, only = PROPELLANTS["H2/O2"]
    report = run(library_dir, "rocket equilibrium frozen nfz=3 p,bar=50 o/f=6", reactants, only)
    assert any("FROZEN COMPOSITION OF POINT nfz =  3 IS NOT AVAILABLE" in l for l in report)
    assert sum("ASSUMING FROZEN" in l for l in report) == 0
    assert int(indx.npt) == 2


def test_frozen_expansion_below_the_data_stops_with_the_page(library_dir):
    reactants, only = PROPELLANTS["H2/O2"]
    report = run(library_dir, "rocket frozen nfz=1 p,bar=50 o/f=6 pi/p=10,1e4,1e7,1e8", reactants, only)
    # 1e7 and 1e8 take the frozen gas below 0.8 * 200 K: the page stops after 1e4.
    assert int(indx.npt) == 4 and rockt.app[3] == 1e4
    assert prtout.ttt[3] > 160.0
    i = report.index(" THAN 50 K BELOW THE TEMPERATURE RANGE OF A CONDENSED SPECIES (ROCKET)")
    assert report[i - 1].startswith(" WARNING!!  CALCULATIONS WERE STOPPED")
    assert sum("ASSUMING FROZEN" in l for l in report) == 1


def test_results_do_not_depend_on_the_report(library_dir):
    reactants, only = PROPELLANTS["CH4/O2"]
    prob = "rocket equilibrium frozen nfz=2 p,bar=40 o/f=3 pi/p=10,100 sup=5,25"
    members = ("app", "aeat", "spim", "vaci", "vmoc", "sonvel")
    run(library_dir, prob, reactants, only, make_out_files=1)
    with_report = [getattr(rockt, m).copy() for m in members] + [prtout.ttt.copy(), float(rockt.cstr)]
    run(library_dir, prob, reactants, only, make_out_files=0)
    without = [getattr(rockt, m).copy() for m in members] + [prtout.ttt.copy(), float(rockt.cstr)]
    for a, b in zip(with_report, without):
        np.testing.assert_array_equal(a, b)


def test_frozen_liquid_alumina_stops_beyond_its_range(library_dir):
    # Frozen at the chamber, the liquid alumina stays liquid: the throat is computed (and
    # agrees with the reference), Pinf/P = 10 takes it more than 50 K below 2327 K.
    reactants, only = ALUMINA
    report = run(library_dir, "rocket frozen nfz=1 p,bar=70 o/f=2 pi/p=10,100", reactants, only)
    assert int(indx.npt) == 2
    assert any("CALCULATIONS WERE STOPPED BECAUSE NEXT POINT IS MORE" in l for l in report)
    columns = RocketReference(LIBRARY_TEXT).run(70.0, (), (), (), frozen=1)
    assert_columns(report, columns, rel=1e-3, t_abs=0.05)
    assert prtout.ttt[1] > 2327.0 - 50.0


RP1_O2 = ("reac fuel RP-1 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.188",
          "C C(gr) CO CO2 CH4 C2H2 C2H4 C2H6 CH2O " + H_O)


def test_frozen_graphite_goes_on_in_its_lower_entry(library_dir):
    # Carbon-rich: graphite from the chamber on. Its 1000-5000 K entry ends where the
    # expansion passes 950 K; the 200-1000 K entry of the same phase carries it on down to
    # the last exit, as the reference does with the whole of graphite's data.
    reactants, only = RP1_O2
    report = run(library_dir, "rocket frozen nfz=1 p,bar=70 o/f=1 pi/p=10,100,1000 sup=10,50",
                 reactants, only)
    columns = RocketReference(LIBRARY_TEXT).run(70.0, (10.0, 100.0, 1000.0), (), (10.0, 50.0), frozen=1)
    assert_columns(report, columns, rel=1e-4, t_abs=0.05)
    assert min(prtout.ttt[:int(indx.npt)]) < 950.0
    assert not any("CALCULATIONS WERE STOPPED" in l for l in report)


def test_debug_lines_of_the_throat_and_the_area_iteration(library_dir):
    reactants, only = PROPELLANTS["H2/O2"]
    report = run(library_dir, "rocket equilibrium p,bar=50 o/f=6 sup=5", reactants, only,
                 extra=["outp debug=2,3"])
    usq = [l for l in report if l.startswith(" USQ=")]
    iters = [l for l in report if l.startswith(" ITER=")]
    assert usq and iters
    # The last test at the throat is the accepted one: u**2 = P v gammas there.
    u2, pvg = float(usq[-1][5:20]), float(usq[-1][29:44])
    assert abs(u2 / pvg - 1.0) <= 4e-5
    # Each iteration line shows the assigned ratio; the last one the accepted column.
    assert all(float(l.split("ASSIGNED AE/AT=")[1].split()[0]) == 5.0 for l in iters)
    assert [int(l[6:8]) for l in iters] == list(range(1, len(iters) + 1))


def test_a_frozen_point_without_a_frozen_set_fails():
    # A fresh process: no rocket case has run, so no column holds a frozen composition.
    from support import run_python

    out = run_python("import py_vorel as p\n"
                     "p.indx.npt[()] = 2; p.rockt.nfz[()] = 1; p.miscr.tt[()] = 3000.0; p.miscr.pp[()] = 1.0\n"
                     "p.frozen()\n"
                     "print(int(p.indx.npt), float(p.miscr.tt))")
    assert out.returncode == 0, out.stderr
    assert out.stdout.split() == ["1", "0.0"]


@pytest.mark.parametrize("prob,npt,line", [
    # A freezing point beyond the computed columns: the frozen pass is not run.
    ("rocket equilibrium frozen nfz=9 pi/p=10", 3, " FROZEN COMPOSITION OF POINT nfz =  9 IS NOT AVAILABLE"),
    # An exit far below the data: eqlbrm stops the problem, the page keeps the columns.
    ("rocket equilibrium pi/p=1e30", 2, " CALCULATIONS STOPPED AFTER POINT  2(EQLBRM)"),
    # An area ratio of 0 is skipped.
    ("rocket equilibrium sup=0,5", 3, "                 CHAMBER   THROAT     EXIT"),
    # Assigned chamber temperatures: two per pressure, two pressures, two ratios.
    ("rocket equilibrium t,k=3000,2000 o/f=6,8 p,bar=50,100 sup=3", 3,
     "                         AT AN ASSIGNED TEMPERATURE  "),
])
def test_awkward_inputs_end_cleanly(library_dir, prob, npt, line):
    reactants, only = PROPELLANTS["H2/O2"]
    if "p,bar" not in prob:
        prob += " p,bar=50 o/f=6"
    report = run(library_dir, prob, reactants, only)
    assert int(indx.npt) == npt
    assert any(l.startswith(line) for l in report)
    if "t,k=" in prob:
        assert sum(l == line for l in report) == 8
        assert prtout.ttt[0] == 2000.0 and prtout.ppp[0] == 100.0


def test_plot_rows_of_both_passes_over_two_pages(library_dir):
    # Nine exits: each pass runs onto a second page; the frozen pass writes its plot
    # columns into the rows of the equilibrium pass.
    reactants, only = PROPELLANTS["H2/O2"]
    args = "p,bar=50 o/f=6 pi/p=2,5,10,20,50,100,200,500,1000"

    def plot(prob, names):
        run(library_dir, f"{prob} {args}", reactants, only, extra=["outp plot " + names])
        lines = (library_dir / "case.plt").read_text().splitlines()
        return np.array([[float(v) for v in l.split()] for l in lines if not l.startswith("#")])

    both = plot("rocket equilibrium frozen nfz=1", "isp ispfr t tfr")
    equilibrium = plot("rocket equilibrium", "isp t")
    frozen = plot("rocket frozen nfz=1", "ispfr tfr")
    assert both.shape == (11, 4)
    np.testing.assert_array_equal(both[:, :1], equilibrium[:, :1])
    np.testing.assert_array_equal(both[:, 2:3], equilibrium[:, 1:2])
    np.testing.assert_array_equal(both[:, 1:2], frozen[:, :1])
    np.testing.assert_array_equal(both[:, 3:4], frozen[:, 1:2])
    assert np.all(np.diff(both[1:, 0]) > 0) and np.all(both[2:, 1] < both[2:, 0])
