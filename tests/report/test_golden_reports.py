"""Whole reports of a few cases, line by line against reviewed files in golden/, and the
printed property rows against the formulas of the writers from the point values.

A file in golden/ changes only with a deliberate change of the report: write the case's
new report over it, review every changed line by hand, and say so in the commit."""

import os

import numpy as np
import pytest

import py_vorel
from support import assert_reviewed
from support import report as rs

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")

CASES = {
    # SI units, weight fractions, no trace: fractions as F9.5 and the below-trace list.
    "h2o2_tp": ["# Hydrogen and oxygen at two pressures and three temperatures.",
                "prob case=H2-O2 tp p,bar=10,1 t,k=3000,2500,2000 o/f=6",
                "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
                "outp siunit",
                "end"],
    # Calorie units, moles, mass fractions with a trace: mantissa and exponent, the
    # wider form for a row with an exponent below -9.
    "ch4_air_hp": ["# Methane and air at an assigned enthalpy, three pressures.",
                   "prob case=CH4-AIR hp p,atm=1,10,100",
                   "reac fuel CH4 moles=1 t,k=298.15 oxid Air moles=10 t,k=298.15",
                   "outp calories massf trace=1e-10",
                   "end"],
    # Condensed water: the MW row, liquid and ice, the two ice entries sharing one row,
    # and the reactant density.
    "water_tp": ["# Hydrogen in excess oxygen down to ice.",
                 "prob case=WATER tp p,bar=1 t,k=300,260,240 o/f=16",
                 "reac fuel H2(L) wt%=100 t,k=20.27 rho,g/cc=0.07085",
                 "     oxid O2(L) wt%=100 t,k=90.17 rho,g/cc=1.149",
                 "outp siunit",
                 "end"],
    # Transport rows: viscosity, then with equilibrium reactions and frozen, on the
    # bundled transport library.
    "h2o2_tp_transport": ["# Hydrogen and oxygen with transport properties, through dissociation.",
                          "prob case=H2-O2-TRAN tp p,bar=1 t,k=1000,2500,3500 o/f=8",
                          "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
                          "outp siunit transport",
                          "end"],
}


def run(tmp_path, name):
    if "transport" in name:
        rs.write_bundled_transport(tmp_path)
    return rs.run_standard(tmp_path, CASES[name], buffered=True)


@pytest.mark.parametrize("name", sorted(CASES))
def test_report_matches_the_reviewed_file(tmp_path, name):
    report = run(tmp_path, name)
    assert_reviewed(report, os.path.join(GOLDEN, name + ".out"))


def row(report, label):
    """The values of the property row with this label (9 columns each after column 16)."""
    line = next(l for l in report if l[:16] == " " + label.ljust(15))
    body = line[16:]
    return [body[i:i + 9] for i in range(0, len(body), 9)]


def test_transport_rows_follow_from_the_point_values(tmp_path):
    report = run(tmp_path, "h2o2_tp_transport")
    tr = py_vorel.trpts
    npt = int(py_vorel.indx.npt)
    at = report.index(" TRANSPORT PROPERTIES (GASES ONLY)")
    assert report[at - 1:at + 3] == ["", " TRANSPORT PROPERTIES (GASES ONLY)",
                                     "   CONDUCTIVITY IN UNITS OF MILLIWATTS/(CM)(K)", ""]
    body = report[at + 3:]
    assert body[0] == " " + "VISC,MILLIPOISE" + "".join("%9.*f" % (five_figures(v), v) for v in tr.vis[:npt])

    def rows(values):
        return [" " + label.ljust(15) + "".join("%9.4f" % v for v in vs[:npt])
                for label, vs in zip(("Cp, KJ/(KG)(K)", "CONDUCTIVITY", "PRANDTL NUMBER"), values)]
    assert body[1:8] == ["", "  WITH EQUILIBRIUM REACTIONS", ""] + rows((tr.cpeql, tr.coneql, tr.preql)) + [""]
    assert body[8:13] == ["  WITH FROZEN REACTIONS", ""] + rows((tr.cpfro, tr.confro, tr.prfro))
    # out4 comes between the property rows and the composition table.
    assert body[13:16] == ["", " MOLE FRACTIONS", ""]


def five_figures(x):
    """Decimals that keep about five significant figures in nine columns."""
    x = abs(x)
    return 5 if x < 1 else 4 if x < 10 else 3 if x < 100 else 2 if x < 1e4 else 1 if x < 1e6 else 0


def short_value(entry):
    """An efmt entry: mantissa directly followed by the exponent."""
    entry = entry.strip()
    cut = max(entry.rfind("-"), entry.rfind(" "))
    return float(entry[:cut]) * 10.0 ** int(entry[cut:])


@pytest.mark.parametrize("name", sorted(CASES))
def test_rows_follow_from_the_point_values(tmp_path, name):
    report = run(tmp_path, name)
    o = py_vorel.prtout
    npt = int(py_vorel.indx.npt)
    si = name != "ch4_air_hp"
    r = rs.RR / (1000.0 if si else 4184.0)
    P, T, V, H, S = (np.array(a[:npt]) for a in (o.ppp, o.ttt, o.vlm, o.hsum, o.ssum))
    pv = (P * 1e5) * (V * 1e-5)            # J/kg
    sonic = np.sqrt(rs.RR * o.gammas[:npt] * T / o.wm[:npt])
    atm = 1.01325
    # A row of varying decimals takes them from the values named last (bar for pressures).
    expect = [
        ("P, BAR" if si else "P, ATM", P if si else P / atm, P),
        ("T, K", T, 2),
        ("H, KJ/KG" if si else "H, CAL/G", H * r, H * r),
        ("U, KJ/KG" if si else "U, CAL/G", (H - pv / rs.RR) * r, (H - pv / rs.RR) * r),
        ("G, KJ/KG" if si else "G, CAL/G", (H - T * S) * r, (H - T * S) * r),
        ("S, KJ/(KG)(K)" if si else "S, CAL/(G)(K)", S * r, 4),
        ("M, (1/n)", o.wm[:npt], 3),
        ("(dLV/dLP)t", o.dlvpt[:npt], 5),
        ("(dLV/dLT)p", o.dlvtp[:npt], 4),
        ("Cp, KJ/(KG)(K)" if si else "Cp, CAL/(G)(K)", o.cpr[:npt] * r, 4),
        ("GAMMAs", o.gammas[:npt], 4),
        ("SON VEL,M/SEC", sonic, 1),
    ]
    if py_vorel.miscl.gonly:
        assert not any(l.startswith(" MW, MOL WT") for l in report)
    else:
        expect.append(("MW, MOL WT", 1.0 / o.totn[:npt], 3))
    for label, values, decimals in expect:
        printed = row(report, label)
        assert len(printed) == npt, label
        places = [decimals] * npt if isinstance(decimals, int) else [five_figures(x) for x in decimals]
        assert printed == ["%9.*f" % (d, v) for d, v in zip(places, values)], label
    assert py_vorel.rockt.sonvel[:npt] == pytest.approx(sonic, rel=1e-14)
    # Density from the specific volume, in the short form.
    rho = row(report, "RHO, KG/CU M" if si else "RHO, G/CC")
    assert [short_value(e) for e in rho] == pytest.approx((1e5 if si else 100.0) / V, rel=1e-4)
