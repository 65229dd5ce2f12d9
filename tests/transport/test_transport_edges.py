"""Transport properties at their edges: calorie units, a frozen call, a point without
transport species, the 30-species limit of the set, an ionized gas."""

import math

import numpy as np
import pytest

import py_vorel
from support import run_case

H2O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CH4_AIR = "reac fuel CH4 moles=1 t,k=298.15 oxid Air moles=1 t,k=298.15"


def results(npt):
    tr = py_vorel.trpts
    return {m: getattr(tr, m)[:npt].copy() for m in ("vis", "confro", "cpfro", "prfro", "coneql", "cpeql", "preql")}


def test_calorie_units_divide_the_conductivities_and_heat_capacities(library_dir):
    # Without SI units the conductivities are 4.184 times smaller, the reaction part
    # through the gas constant alone; viscosity and the Prandtl numbers do not change.
    prob = "prob tp p,bar=1 t,k=2000,3500 o/f=8"
    run_case(library_dir, [prob, H2O2, "outp siunit transport", "end"], read_data=1)
    si = results(2)
    report = run_case(library_dir, [prob, H2O2, "outp calories transport", "end"], read_data=1)
    cal = results(2)
    assert "   CONDUCTIVITY IN UNITS OF MILLICALORIES/(CM)(K)(SEC)" in report
    for m in ("confro", "coneql", "cpfro", "cpeql"):
        assert cal[m] * 4.184 == pytest.approx(si[m], rel=1e-12), m
    for m in ("vis", "prfro", "preql"):
        assert cal[m] == pytest.approx(si[m], rel=1e-12), m


def test_a_frozen_call_leaves_the_equilibrium_members(library_dir):
    run_case(library_dir, ["prob tp p,bar=1 t,k=3000 o/f=8", H2O2, "outp siunit transport", "end"], read_data=1)
    before = results(1)
    py_vorel.trpts.coneql[0] = py_vorel.trpts.cpeql[0] = py_vorel.trpts.preql[0] = -1.0
    py_vorel.miscl.eql[()] = 0
    py_vorel.rockt.nfz[()] = 1
    try:
        py_vorel.tranp()  # the set saved at point nfz = 1; outside a run, estimates only
    finally:
        py_vorel.miscl.eql[()] = 1
    after = results(1)
    assert list(after["coneql"]) == list(after["cpeql"]) == list(after["preql"]) == [-1.0]
    assert after["cpfro"][0] == pytest.approx(before["cpfro"][0], rel=1e-12)  # the same set and Cp
    assert after["vis"][0] > 0 and math.isfinite(after["prfro"][0])


def test_a_point_without_transport_species_gets_no_values_and_no_nan(library_dir):
    run_case(library_dir, ["prob tp p,bar=1 t,k=3000 o/f=8", H2O2, "outp siunit transport", "end"], read_data=1)
    py_vorel.misci.lsave[()] = 0
    py_vorel.indx.ng[()] = 0
    py_vorel.trpts.vis[0] = 7.0
    py_vorel.tranp()
    got = results(1)
    assert int(py_vorel.trnp.nm) == 0
    assert all(v[0] == 0.0 for v in got.values())


def test_the_set_holds_thirty_species(library_dir):
    report = run_case(library_dir, ["prob tp p,bar=1 t,k=6000 phi=1", CH4_AIR, "outp siunit transport", "end"],
                      read_data=1)
    at = report.index(" WARNING!!  MAXIMUM ALLOWED NO. OF SPECIES 30 WAS USED IN ")
    assert report[at - 1] == "" and report[at + 1] == " TRANSPORT PROPERTY CALCULATIONS FOR POINT  1(TRANIN))"
    assert int(py_vorel.trnp.nm) == 30
    ind = py_vorel.trnp.ind[:30]
    assert list(ind[:int(py_vorel.misci.lsave)]) == list(py_vorel.trnp.jcm[:int(py_vorel.misci.lsave)])
    assert len(set(ind)) == 30
    assert py_vorel.trnp.xs[:30].sum() == pytest.approx(1.0, rel=1e-12)


def test_an_ionized_gas_gets_finite_properties(library_dir):
    # Ions without library data get Coulomb (ion-electron, ion-ion) and ion-neutral
    # collision estimates; the electron's own entry comes from the library.
    report = run_case(library_dir, ["prob tp ions p,bar=0.1 t,k=3000,4000,5000 phi=1", CH4_AIR,
                                    "outp siunit transport", "end"], read_data=1)
    got = results(3)
    assert all(np.all(np.isfinite(v)) and np.all(v > 0) for v in got.values())
    names = [py_vorel.cdata.prod[j].decode().strip() for j in py_vorel.trnp.ind[:int(py_vorel.trnp.nm)]]
    assert "e-" in names and any(n.endswith("+") for n in names)
    at = report.index(" TRANSPORT PROPERTIES (GASES ONLY)")
    table = report[at:report.index(" MOLE FRACTIONS")]
    assert len(table) == 17 and not any("nan" in l.lower() or "*" in l for l in table)
