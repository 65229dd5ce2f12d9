"""Rocket pages of the report: whole reports of a few cases line by line against reviewed
files in golden/ (an equilibrium page, a frozen page in other units, a case that runs onto
a second page, and one with plot columns of both passes with its plot file), and the
printed performance rows against the physics of the point values.

A file in golden/ changes only with a deliberate change of the report: write the case's
new report over it, review every changed line by hand, and say so in the commit."""

import math
import os

import numpy as np
import pytest

import py_vorel
from support import assert_reviewed, reviewed_lines
from support import report as rs

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
LOX_LH2 = "reac fuel H2(L) wt%=100 t,k=20.27 oxid O2(L) wt%=100 t,k=90.17"

CASES = {
    # SI units; pressure ratios, a subsonic and two supersonic area ratios on one page.
    "rocket_equilibrium": [
        "# Liquid hydrogen and oxygen: equilibrium expansion to two pressure ratios and two area ratios.",
        "prob case=LOX-LH2 rocket equilibrium p,bar=50 o/f=6 pi/p=10,100 sub=2 sup=5,25",
        LOX_LH2, "outp siunit", "end"],
    # Frozen from the throat (frozen-only mode), calories, ft/s and lbf-s/lbm.
    "rocket_frozen": [
        "# The same propellants frozen at the throat, in calories and pounds-force seconds.",
        "prob case=LOX-LH2-FZ rocket frozen nfz=2 p,psia=1000 o/f=5 pi/p=10,100,1000 sup=5",
        LOX_LH2, "outp calories", "end"],
    # Eight exits: six on the first page, two after the repeated chamber and throat.
    "rocket_two_pages": [
        "# Methane and air: eight pressure ratios run onto a second page.",
        "prob case=CH4-AIR rocket equilibrium p,atm=20 pi/p=2,5,10,20,50,100,200,500",
        "reac fuel CH4 moles=1 t,k=298.15 oxid Air moles=10 t,k=298.15",
        "outp siunit", "end"],
    # Both passes with plot columns of each (the frozen ones named with fr or fz) and a
    # trace, so that the fractions are in the short form.
    "rocket_plot": [
        "# Equilibrium then frozen from the chamber, with plot columns of both passes.",
        "prob case=PLOT rocket equilibrium frozen nfz=1 p,bar=20 o/f=7 pi/p=10 sup=4",
        LOX_LH2, "outp siunit trace=1e-8 plot pi/p t isp ae cf mach ivac ispfr aefr machfz H2O",
        "end"],
    # Transport rows of both passes on the bundled transport library: with equilibrium
    # and frozen reactions on the equilibrium page, frozen only on the frozen page.
    "rocket_transport": [
        "# Hydrogen and oxygen with transport properties, equilibrium then frozen at the throat.",
        "prob case=TRANSPORT rocket equilibrium frozen nfz=2 p,bar=50 o/f=6 pi/p=10 sup=5",
        "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
        "outp siunit transport", "end"],
    # Finite-area combustor, contraction ratio 2: an exit omitted upstream of the combustor
    # end (Pinj/P below Pinj/Pc) and a subsonic ratio omitted above Ac/At.
    "rocket_fac_acat": [
        "# Liquid hydrogen and oxygen from a combustor of contraction ratio 2.",
        "prob case=FAC-ACAT rocket fac ac/at=2 p,bar=50 o/f=6 pi/p=1.05,10,100 sub=1.5,3 sup=5",
        LOX_LH2, "outp siunit", "end"],
    # Finite-area combustor of a given mass flux, in calories and pounds-force seconds,
    # short, with the plot column of Pinj/P.
    "rocket_fac_mdot": [
        "# Methane and liquid oxygen from a combustor of 3000 (kg/s)/m2.",
        "prob case=FAC-MDOT rocket fac mdot=3000 p,bar=100 o/f=3.2 pi/p=20 sup=10",
        "reac fuel CH4 wt%=100 t,k=298.15 oxid O2(L) wt%=100 t,k=90.17",
        "outp calories short plot pip p ae isp", "end"],
}
FINITE_AREA = {"rocket_fac_acat", "rocket_fac_mdot"}


def run(directory, name):
    if "transport" in name:
        rs.write_bundled_transport(directory)
    return rs.run_standard(directory, CASES[name], buffered=True)


def golden(name):
    return reviewed_lines(os.path.join(GOLDEN, name))


@pytest.mark.parametrize("name", sorted(CASES))
def test_report_matches_the_reviewed_file(tmp_path, name):
    report = run(tmp_path, name)
    assert_reviewed(report, os.path.join(GOLDEN, name + ".out"))
    if name in ("rocket_plot", "rocket_fac_mdot"):
        with open(tmp_path / "case.plt") as f:
            assert f.read().split("\n")[:-1] == golden(name + ".plt")


def row(report, label):
    """The entries of the last row with this label (9 columns each after column 16), the
    blank chamber entry of a performance row included."""
    line = [l for l in report if l[:16] == " " + label.ljust(15)][-1]
    body = line[16:]
    return [body[i:i + 9] for i in range(0, len(body), 9)]


def five_figures(x):
    x = abs(x)
    return 5 if x < 1 else 4 if x < 10 else 3 if x < 100 else 2 if x < 1e4 else 1 if x < 1e6 else 0


@pytest.mark.parametrize("name", sorted(CASES))
def test_performance_rows_follow_from_the_point_values(tmp_path, name):
    report = run(tmp_path, name)
    o, r = py_vorel.prtout, py_vorel.rockt
    npt = int(py_vorel.indx.npt)
    # A finite-area combustor: the throat is the third column and c* refers to Pinf; the
    # combustor end shows the contraction ratio it was computed at.
    finite = name in FINITE_AREA
    si = "outp siunit" in " ".join(CASES[name])
    g, f = (1.0, 1.0) if si else (9.80665, 32.174)
    RR = rs.RR
    P, T, H, M = (np.array(a[:npt]) for a in (o.ppp, o.ttt, o.hsum, o.wm))
    u = np.sqrt(2 * RR * (H[0] - H))                 # m/s
    flux = P * 1e5 * M / (RR * T) * u                # kg/(m2 s) through each column's area
    t = 2 if finite else 1                           # the throat
    pinf = P[0] / r.app[1] if finite else P[0]       # Pinj/Pinf in app(2)
    cstar = pinf * 1e5 / flux[t]                     # m/s
    ivac = u + P * 1e5 / np.where(flux > 0, flux, np.inf)
    sonic = np.sqrt(RR * o.gammas[:npt] * T / M)
    # Label, values, decimals (None: five figures), blank leading entries, and the
    # relative difference allowed besides rounding: an area-ratio column shows its
    # assigned ratio, which the iteration meets within 4e-5.
    expect = [
        ("MACH NUMBER", np.r_[0.0, u[1:] / sonic[1:]], 3, 0, 1e-9),
        ("Ae/At", flux[t] / flux[1:], None, 1, 4e-5),
        ("CSTAR, M/SEC" if si else "CSTAR, FT/SEC", np.full(npt - 1, cstar * f / 9.80665 if not si else cstar), 1, 1,
         1e-9),
        ("CF", u[1:] / cstar, 4, 1, 1e-9),
        ("Ivac, M/SEC" if si else "Ivac,LB-SEC/LB", ivac[1:] / g, 1, 1, 1e-9),
        ("Isp, M/SEC" if si else "Isp, LB-SEC/LB", u[1:] / g, 1, 1, 1e-9),
    ]
    for label, values, decimals, blank, rel in expect:
        printed = row(report, label)
        assert printed[:blank] == [" " * 9] * blank, label
        printed = printed[blank:]
        assert len(printed) == len(values), label
        for entry, v in zip(printed, values):
            d = decimals if decimals is not None else five_figures(v)
            # Rounding may fall either side where the last digit is a half.
            assert abs(float(entry) - v) <= 0.5001 * 10.0 ** -d + rel * abs(v), (label, entry, v)
            assert entry == "%9.*f" % (d, float(entry)), (label, entry)
    label, ratios = ("Pinj/P", P[0] / P) if finite else ("Pinf/P", r.app[:npt])
    assert row(report, label) == ["%9.*f" % (five_figures(v), v) for v in ratios]
    assert math.isclose(r.cstr, cstar * (1.0 if si else 32.174 / 9.80665), rel_tol=1e-6)
