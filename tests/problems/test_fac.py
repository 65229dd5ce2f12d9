"""The finite-area combustor run through the driver on the bundled species library:
injector, combustor end and throat for a given contraction ratio or a given mass flux,
against a Cantera reference on exactly the species data the engine loaded
(support.combustor_reference: the Rayleigh line from the injector and an isentropic,
sonic throat, solved on its own); the limit of a large contraction ratio; the checks on
later exit points and the messages of the combustor."""

import os

import numpy as np
import pytest

import py_vorel
import vorel
from support import run_case
from support.combustor_reference import CombustorReference

rockt, prtout, indx = py_vorel.rockt, py_vorel.prtout, py_vorel.indx

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
LIBRARY_TEXT = os.path.join(ROOT, "python", "vorel", "data", "thermo.inp")

H_O = "H H2 O O2 OH H2O HO2 H2O2"
PROPELLANTS = {
    "H2/O2": ("reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188", H_O),
    "CH4/O2": ("reac fuel CH4 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.188",
               H_O + " C CO CO2 CH4 CH2O CH3"),
}
RATIOS, SUBSONIC, SUPERSONIC = (10.0, 100.0), (1.2,), (5.0, 25.0)
EXITS = "pi/p=10,100 sub=1.2 sup=5,25"


def run(directory, prob, propellants="H2/O2", extra=(), make_out_files=1):
    reactants, only = PROPELLANTS[propellants]
    lines = [f"prob case=FAC {prob}", reactants, "only " + only, "output siunit", *extra, "end"]
    return run_case(directory, lines, make_out_files=make_out_files, read_data=1)


def rel(a, b):
    return abs(a - b) / abs(b)


# Propellants, O/F, injector pressure (bar), and the combustor: ac/at or mdot.
CASES = [("H2/O2", 6.0, 50.0, "ac/at=1.5"), ("H2/O2", 6.0, 50.0, "ac/at=2"), ("H2/O2", 6.0, 50.0, "ac/at=4"),
         ("CH4/O2", 3.2, 100.0, "ac/at=2"), ("H2/O2", 6.0, 50.0, "mdot=1000"), ("CH4/O2", 3.2, 100.0, "mdot=3000")]


@pytest.mark.parametrize("propellants,oxf,pinj,combustor", CASES)
def test_combustor_matches_the_reference(library_dir, propellants, oxf, pinj, combustor):
    run(library_dir, f"rocket fac {combustor} p,bar={pinj:g} o/f={oxf:g} {EXITS}", propellants)
    label, value = combustor.split("=")
    given = dict(acat=float(value)) if label == "ac/at" else dict(flux=float(value))
    ref = CombustorReference(LIBRARY_TEXT).solve(pinj, **given, pressure_ratios=RATIOS, subsonic=SUBSONIC,
                                                 supersonic=SUPERSONIC)
    assert int(rockt.iopt) == (1 if label == "ac/at" else 2)
    npt = int(indx.npt)
    assert npt == 3 + len(RATIOS) + len(SUBSONIC) + len(SUPERSONIC)
    # The combustor: Pinj/Pinf, Pinf/Pinj, the combustor end's pressure, temperature, Mach
    # number, velocity and contraction ratio.
    checks = [("Pinj/Pinf", rockt.app[1], ref["pinj_pinf"]), ("Pinf/Pinj", rockt.app[0], 1.0 / ref["pinj_pinf"]),
              ("P end", prtout.ppp[1], ref["end"]["P"]), ("Mach end", rockt.vmoc[1], ref["end"]["mach"]),
              ("u end", rockt.spim[1], ref["end"]["isp"]), ("Ac/At", rockt.aeat[1], ref["acat"]),
              ("Ac/At input", rockt.subar[0], ref["acat"]), ("c*", rockt.cstr, ref["cstar"])]
    worst = {name: rel(got, want) for name, got, want in checks}
    assert max(worst.values()) <= 1e-4, worst
    assert abs(prtout.ttt[1] - ref["end"]["T"]) <= 0.05
    assert prtout.ppp[0] == pinj and prtout.ttt[0] == pytest.approx(ref["injector"].T, abs=0.05)
    # Throat and exits, in the engine's order: Pinj/P ratios, the later subsonic ratio,
    # the supersonic ratios.
    for k, col in enumerate(ref["columns"], start=3):
        i = k - 1
        assert abs(prtout.ttt[i] - col["T"]) <= 0.05, k
        for member, key in (("spim", "isp"), ("vaci", "ivac"), ("aeat", "aeat")):
            assert rel(getattr(rockt, member)[i], col[key]) <= 1e-4, (k, member)
        assert rel(prtout.ppp[i], col["P"]) <= 1e-4, k


@pytest.mark.parametrize("propellants,oxf,pc", [("H2/O2", 6.0, 50.0), ("CH4/O2", 3.2, 100.0)])
def test_a_large_contraction_ratio_approaches_the_infinite_area_chamber(library_dir, propellants, oxf, pc):
    args = f"p,bar={pc:g} o/f={oxf:g} pi/p=10,100 sup=5,25"
    run(library_dir, f"rocket equilibrium {args}", propellants)
    infinite = dict(cstr=float(rockt.cstr), spim=rockt.spim[1:6].copy(), vaci=rockt.vaci[1:6].copy())
    run(library_dir, f"rocket fac ac/at=100 {args}", propellants)
    assert rel(float(rockt.cstr), infinite["cstr"]) <= 1e-4
    np.testing.assert_allclose(rockt.spim[2:7], infinite["spim"], rtol=1e-4)
    np.testing.assert_allclose(rockt.vaci[2:7], infinite["vaci"], rtol=1e-4)
    # ... and the combustor end is all but at rest, at all but the injector's pressure.
    assert rockt.vmoc[1] < 0.01 and 1.0 < rockt.app[1] < 1.0001


def test_exit_points_that_lie_in_the_combustor_are_omitted(library_dir):
    # Pinj/P = 1.05 lies upstream of the combustor end; sub=2 equals the contraction
    # ratio and sub=3 is above it; sub=1.5 remains.
    report = run(library_dir, "rocket fac ac/at=2 p,bar=50 o/f=6 pi/p=1.05,10 sub=2,1.5,3 sup=5")
    i = report.index(" WARNING!!  ASSIGNED pip =   1.05000 IS NOT PERMITTED")
    assert report[i - 1] == "" and report[i + 1].startswith(" TO BE LESS THAN  Pinj/Pc =  1.11")
    assert report[i + 1].endswith(". POINT OMITTED (ROCKET)")
    omitted = [report[j + 1] for j, l in enumerate(report) if l.startswith(" WARNING!!  ASSIGNED subae/at =")]
    assert [l for l in report if l.startswith(" WARNING!!  ASSIGNED subae/at =")] == [
        " WARNING!!  ASSIGNED subae/at =   2.00000 IS NOT PERMITTED TO BE GREATER",
        " WARNING!!  ASSIGNED subae/at =   3.00000 IS NOT PERMITTED TO BE GREATER"]
    assert all(l.startswith(" THAN ac/at =  2.0000") and l.endswith(".  POINT OMITTED (ROCKET)") for l in omitted)
    npt = int(indx.npt)
    assert npt == 6
    assert list(rockt.aeat[4:6]) == [1.5, 5.0]
    assert prtout.ppp[0] / prtout.ppp[3] == pytest.approx(10.0, rel=1e-12)


@pytest.mark.parametrize("prob,iopt,nsub", [
    # Both given: the contraction ratio is used.
    ("ac/at=2 mdot=1000 sup=5", 1, 1),
    # The mass flux alone and no subsonic ratios: the contraction ratio is the only one.
    ("mdot=1000 sup=5", 2, 1),
    # No pressure ratios: from the throat straight to the area ratios.
    ("ac/at=3 sub=1.5,2.5 sup=5", 1, 3),
])
def test_inputs_of_the_combustor(library_dir, prob, iopt, nsub):
    report = run(library_dir, f"rocket fac p,bar=50 o/f=6 {prob}")
    assert int(rockt.iopt) == iopt and int(rockt.nsub) == nsub
    assert report.count(" END OF CHAMBER ITERATIONS") == 1
    # The exits: the subsonic ratios after the contraction ratio, and sup=5.
    exits = (nsub - 1) + 1
    heads = [l for l in report if "INJECTOR  COMB END  THROAT" in l]
    assert heads == [" " * 17 + "INJECTOR  COMB END  THROAT" + "     EXIT" * exits]
    assert rockt.aeat[1] == pytest.approx(rockt.subar[0], rel=4e-5)


@pytest.mark.parametrize("prob,message", [
    ("rocket fac p,bar=50 o/f=6", " FATAL ERROR!! EITHER mdot OR ac/at MISSING FOR fac PROBLEM (ROCKET)"),
    ("rocket fac mdot=3000 p,bar=50 o/f=6", " INPUT VALUE OF mdot/a =    3000.000 IS TOO LARGE."),
    ("rocket fac ac/at=0.8 p,bar=50 o/f=6", " FATAL ERROR!! ac/at =   0.80000 IS LESS THAN 1 FOR fac PROBLEM (ROCKET)"),
])
def test_a_combustor_that_cannot_be_set_up_ends_the_case(library_dir, prob, message):
    report = run(library_dir, prob)
    i = report.index(message)
    assert report[i - 1] == ""
    if "TOO LARGE" in message:
        assert report[i + 1] == " GIVES CONTRACTION RATIO ESTIMATE LESS THAN 1 (ROCKET)"
    assert float(py_vorel.miscr.tt) == 0.0
    assert not any("THEORETICAL ROCKET PERFORMANCE" in l for l in report)
    # The run's record keeps the message as a dataset error of the case.
    case = vorel.outcome()["cases"][-1]
    assert [m["kind"] for m in case["messages"]] == ["dataset"]
    assert case["messages"][0]["text"].startswith(" ".join(message.split()))


def test_the_iteration_tables_of_debugf(library_dir):
    report = run(library_dir, "rocket fac mdot=1000 p,bar=50 o/f=6 sup=5 debug")
    i = report.index("  ITERATION         PC       CONTRACTION RATIO")
    estimates = report[i + 1:i + 5]
    assert [int(l[5:7]) for l in estimates] == [1, 2, 3, 4]
    heads = [j for j, l in enumerate(report) if l.startswith(" ITER   TEST   ASSIGNED PINJ")]
    rows = [report[j + 1] for j in heads]
    assert [int(r[:3]) for r in rows] == list(range(1, len(rows) + 1))
    # The last balance is the converged one: the assigned 5e6 Pa met within 2e-5, and
    # the contraction ratio the one the page shows.
    last = rows[-1]
    test, assigned, computed = float(last[3:13]), float(last[14:26]), float(last[26:38])
    assert assigned == 5e6 and abs(test) < 2e-5 and abs(computed / assigned - 1) < 2e-5
    assert float(last[-9:]) == pytest.approx(rockt.subar[0], abs=1e-5)
    news = [l for l in report if l.startswith(" NEW PC = ")]
    assert len(news) == 2 * (len(rows) - 1)


def test_results_do_not_depend_on_the_report(library_dir):
    prob = "rocket fac mdot=1000 p,bar=50,20 o/f=6 pi/p=10 sup=5"
    members = ("app", "aeat", "spim", "vaci", "vmoc", "subar")
    run(library_dir, prob, make_out_files=1)
    with_report = [getattr(rockt, m).copy() for m in members] + [prtout.ttt.copy(), float(rockt.cstr)]
    run(library_dir, prob, make_out_files=0)
    without = [getattr(rockt, m).copy() for m in members] + [prtout.ttt.copy(), float(rockt.cstr)]
    for a, b in zip(with_report, without):
        np.testing.assert_array_equal(a, b)


def test_frozen_at_the_throat_matches_the_reference(library_dir):
    # Frozen from the throat (column 3 of a finite-area combustor): the frozen page has
    # no subsonic ratios and no warning that any were left out (the contraction ratio is
    # the combustor end, not an exit). Chamber points, contraction ratio and exits make
    # six points, as many as a freezing point after the throat allows.
    report = run(library_dir, "rocket fac frozen nfz=3 ac/at=2 p,bar=50 o/f=6 pi/p=10 sup=25")
    assert not any("FOR FROZEN PERFORMANCE, SUBSONIC AREA" in l for l in report)
    assert sum("ASSUMING FROZEN" in l for l in report) == 1
    ref = CombustorReference(LIBRARY_TEXT)
    solved = ref.solve(50.0, acat=2.0)
    pinf = solved["pinf"]
    columns = ref.run(pinf, [10.0 * pinf / 50.0], (), (25.0,), frozen=2)[1:]
    assert int(indx.npt) == 5
    assert rel(rockt.cstr, columns[0]["cstar"]) <= 1e-4
    for k, col in enumerate(columns, start=3):
        i = k - 1
        assert abs(prtout.ttt[i] - col["T"]) <= 0.05, k
        for member, key in (("spim", "isp"), ("vaci", "ivac"), ("aeat", "aeat")):
            assert rel(getattr(rockt, member)[i], col[key]) <= 1e-4, (k, member)


def test_frozen_from_the_injector_leaves_the_combustor_end_out_of_the_exits(library_dir):
    report = run(library_dir, "rocket fac frozen nfz=1 ac/at=2 p,bar=50 o/f=6 pi/p=10 sub=1.5 sup=5")
    heads = [l for l in report if "INJECTOR  COMB END  THROAT" in l]
    assert [h.count("EXIT") for h in heads] == [3, 3]
    # The frozen page: Pinj/P 10, the subsonic 1.5 and the supersonic 5.
    assert list(rockt.aeat[4:6]) == [1.5, 5.0]
    assert prtout.ppp[0] / prtout.ppp[3] == pytest.approx(10.0, rel=1e-12)


def test_transport_of_the_combustor_end(library_dir):
    # Column 2 ends as the combustor end: its transport properties are those of the
    # equilibrium at its temperature and pressure, not those of the infinite-area point
    # it held during the iteration.
    from support import report as rs

    rs.write_bundled_transport(library_dir)
    tr = py_vorel.trpts
    run(library_dir, "rocket fac ac/at=2 p,bar=50 o/f=6 sup=5", extra=["outp transport"])
    t, p = float(prtout.ttt[1]), float(prtout.ppp[1])
    end = [float(getattr(tr, m)[1]) for m in ("vis", "coneql", "confro", "cpeql")]
    injector_vis = float(tr.vis[0])
    run(library_dir, f"tp t,k={t!r} p,bar={p!r} o/f=6", extra=["outp transport"])
    point = [float(getattr(tr, m)[0]) for m in ("vis", "coneql", "confro", "cpeql")]
    np.testing.assert_allclose(end, point, rtol=1e-5)
    assert rel(end[0], injector_vis) > 1e-3
