"""Chapman-Jouguet detonations run through the driver: every converged point against an
independent CJ solution on Cantera (the minimum wave speed on the equilibrium Hugoniot,
on the same species data), the pages and their rows, the plot values, the failures."""

import math
import os

import pytest

import py_vorel
from support import assert_reviewed
from support import run_case
from support import thermo_lib_writer as lib
from support import wave_reference as wr
from support.thermp import burcat_gas

prtout, rockt, inpt = py_vorel.prtout, py_vorel.rockt, py_vorel.inpt
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
TOLERANCE = 5e-4
HEADING = " " * 21 + "DETONATION PROPERTIES OF AN IDEAL REACTING GAS"


def gases():
    """The standard library's gases and ethylene (from the Burcat database)."""
    return lib.standard_gases() + [burcat_gas("C2H4", "C2H4")]


def write_library(directory):
    lib.write_library(os.path.join(str(directory), "thermo.lib"), gases(), lib.standard_condensed(),
                      lib.standard_reactants())


def entries():
    e = {x.name.lstrip("*"): x for x in gases()}
    e["Air"] = lib.standard_reactants()[0]
    return e


def run(tmp_path, lines):
    write_library(tmp_path)
    # A problem dataset leaves the detonation trace switch as it was: every run here
    # starts without it.
    py_vorel.miscl.detdbg[()] = 0
    return run_case(tmp_path, lines, read_data=1)


# Mixture: fuel, oxidant (one species each, by weight) and the O/F ratios.
MIXTURES = {
    "H2/O2": ("H2", "O2", [4.0, 8.0, 16.0]),
    "H2/air": ("H2", "Air", [34.3]),
    "CH4/O2": ("CH4", "O2", [4.0]),
    "C2H4/air": ("C2H4", "Air", [14.8]),
}
STATES = [(298.15, 1.0), (500.0, 10.0)]


def reference_case(fuel, oxidant, ratio):
    e = entries()
    f, o = e[fuel], e[oxidant]
    return wr.Case(gases(), [(f, 1.0 / wr.formula_weight(f)), (o, ratio / wr.formula_weight(o))])


def engine_point(t1, p1):
    """P2/P1, T2/T1, M2/M1, rho2/rho1, detonation speed and Mach number of column 1."""
    m1 = float(inpt.wmix)
    p, t, m = prtout.ppp[0] / p1, prtout.ttt[0] / t1, prtout.wm[0] / m1
    return dict(p=p, t=t, m=m, rho=p * m / t, vel=rockt.sonvel[0], mach=rockt.vmoc[0])


CASES = [(m, r) for m in sorted(MIXTURES) for r in MIXTURES[m][2]]


@pytest.mark.parametrize("mixture, ratio", CASES)
@pytest.mark.parametrize("t1, p1", STATES)
def test_cj_points_against_the_minimum_wave_speed(tmp_path, mixture, ratio, t1, p1):
    fuel, oxidant, _ = MIXTURES[mixture]
    run(tmp_path, [f"prob det t,k={t1} p,bar={p1} o/f={ratio}",
                   f"reac fuel {fuel} wt%=100 t,k=298.15 oxid {oxidant} wt%=100 t,k=298.15",
                   "outp siunit", "end"])
    assert py_vorel.indx.npt == 1
    got = engine_point(t1, p1)
    want = reference_case(fuel, oxidant, ratio).chapman_jouguet(t1, p1)
    for q in ("p", "t", "m", "rho", "vel", "mach"):
        assert got[q] == pytest.approx(want[q], rel=TOLERANCE), q


def rows(report, label):
    """The values of every report row with this label, page after page."""
    out = []
    for line in report:
        if line[:16] == " " + label.ljust(15):
            out += [float(line[16 + 9 * k:25 + 9 * k]) for k in range((len(line) - 16) // 9)]
    return out


H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"


def test_ten_pressures_make_a_page_of_eight_and_a_page_of_two(tmp_path):
    pressures = [float(k) for k in range(1, 11)]
    # No unburned temperature: the first reactant's, the only one.
    report = run(tmp_path, ["prob det o/f=8 p,bar=" + ",".join(map(str, pressures)), H2_O2,
                            "outp siunit plot p1 t1 vel mach son1 p", "end"])
    assert sum(line == HEADING for line in report) == 2
    assert py_vorel.indx.npt == 2 and py_vorel.indx.nt == 1 and inpt.t[0] == 298.15
    assert rows(report, "P1, BAR") == pressures
    assert rows(report, "T1, K") == [298.15] * 10
    # The pages are apart by empty lines, and each point's column follows from the
    # point values: P/P1 and T/T1 from the burned gas, the speed from its sound speed.
    heading = [k for k, line in enumerate(report) if line == HEADING]
    assert report[heading[1] - 4:heading[1]] == ["", "", "", ""]
    last = engine_point(298.15, 9.0)  # column 1 of the second page
    assert rows(report, "DET VEL,M/SEC")[-2] == pytest.approx(last["vel"], abs=0.05)
    assert rows(report, "P/P1")[-2] == pytest.approx(last["p"], abs=5e-4)
    assert rows(report, "RHO/RHO1")[-2] == pytest.approx(last["rho"], abs=5e-5)
    plot = [[float(x) for x in line.split()] for line in (tmp_path / "case.plt").read_text().splitlines()]
    assert len(plot) == 10
    speeds, machs, sound = rows(report, "DET VEL,M/SEC"), rows(report, "DET MACH NUMBER"), rows(report, "SON VEL1,M/SEC")
    burned_p = rows(report, "P, BAR")
    for k, r in enumerate(plot):
        assert r[0] == pressures[k] and r[1] == 298.15
        assert r[2] == pytest.approx(speeds[k], abs=0.05) and r[3] == pytest.approx(machs[k], abs=5e-5)
        assert r[4] == pytest.approx(sound[k], abs=0.05)
        assert r[5] == pytest.approx(burned_p[k], rel=1e-4)  # a name without "1": the burned gas


@pytest.mark.parametrize("units, p_label, h_label, p_factor", [
    ("siunit", "P1, BAR", "H1, KJ/KG", 1.0),
    ("calories", "P1, ATM", "H1, CAL/G", 1.0 / 1.01325),
])
def test_unburned_rows_in_either_unit(tmp_path, units, p_label, h_label, p_factor):
    report = run(tmp_path, ["prob det t,k=500 p,bar=2 o/f=8", H2_O2, "outp " + units, "end"])
    assert rows(report, p_label) == [round(2.0 * p_factor, 4)]
    case = reference_case("H2", "O2", 8.0)
    h1 = case.gas1(500.0, 2.0)["h"] / wr.ct.gas_constant  # h/R per kilogram
    r = wr.RR / (1000.0 if units == "siunit" else 4184.0)  # kJ/kg or cal/g per unit of h/R
    assert rows(report, h_label) == [pytest.approx(h1 * r, abs=0.006)]
    want = case.chapman_jouguet(500.0, 2.0)
    assert rows(report, "GAMMA1") == [pytest.approx(want["gamma1"], abs=6e-5)]
    assert rows(report, "SON VEL1,M/SEC") == [pytest.approx(want["a1"], abs=0.06)]
    assert rows(report, "DET VEL,M/SEC") == [pytest.approx(want["vel"], rel=TOLERANCE)]


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "examples")


@pytest.mark.parametrize("name", ["h2o2_det", "ch4_air_det"])
def test_report_matches_the_reviewed_file(tmp_path, name):
    """The examples' reports on the test library, line by line against reviewed files. A
    file in golden/ changes only with a deliberate change of the report."""
    with open(os.path.join(EXAMPLES, name + ".inp")) as f:
        lines = f.read().split("\n")[:-1]
    report = run(tmp_path, lines)
    assert_reviewed(report, os.path.join(GOLDEN, name + ".out"))


def test_debug_trace_shows_the_estimate_and_each_pass(tmp_path):
    report = run(tmp_path, ["prob det p,bar=1 t,k=298.15 o/f=8 dbg", H2_O2, "outp siunit", "end"])
    at = next(k for k, line in enumerate(report) if line.startswith(" T EST.="))
    assert report[at + 1] == " " * 11 + "P/P1" + " " * 17 + "T/T1"
    assert [int(report[at + 2 + k][:5]) for k in range(3)] == [1, 2, 3]
    passes = [k for k, line in enumerate(report) if line.startswith(" ITER =")]
    # Converged within seven corrections; the last ones below 5e-5.
    assert 1 <= len(passes) <= 7
    last = report[passes[-1] + 2]
    assert abs(float(last[20:35])) < 5e-5 and abs(float(last[53:68])) < 5e-5
    assert float(report[passes[-1]][20:35]) == pytest.approx(engine_point(298.15, 1.0)["p"], rel=1e-4)
