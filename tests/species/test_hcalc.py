"""Reactant enthalpy: the unreacted mixture of a shock or detonation point as a gas, its
reactants identified among the products or in the library, its sums against the library
polynomials (Cantera on the same coefficient sets), and the reactants it cannot use."""

import dataclasses
import os

import pytest

import py_vorel
from support import run_case
from support import thermo_lib_writer as lib
from support import wave_reference as wr

indx, inpt, miscr, prtout, reactn, therm, comp = (py_vorel.indx, py_vorel.inpt, py_vorel.miscr, py_vorel.prtout,
                                                  py_vorel.reactn, py_vorel.therm, py_vorel.comp)
R = wr.ct.gas_constant
OF = 3.0
# Fuel and oxidant, each of two gases by weight; Air is a library reactant, not a product.
FUEL = [("H2", 40.0), ("CH4", 60.0)]
OXIDANT = [("O2", 70.0), ("Air", 30.0)]
MIXTURE = ["prob det t,k=298.15 p,bar=2 o/f=%g" % OF,
           "reac fuel H2 wt%=40 t,k=298.15 fuel CH4 wt%=60 t,k=298.15",
           "     oxid O2 wt%=70 t,k=298.15 oxid Air wt%=30 t,k=298.15",
           "outp siunit", "end"]


def run(tmp_path, lines, gases=None, condensed=None, reactants=None):
    lib.write_library(os.path.join(str(tmp_path), "thermo.lib"), gases or lib.standard_gases(),
                      lib.standard_condensed() if condensed is None else condensed,
                      lib.standard_reactants() if reactants is None else reactants)
    return run_case(tmp_path, lines, read_data=1)


def entries():
    e = {x.name.lstrip("*"): x for x in lib.standard_gases()}
    e["Air"] = lib.standard_reactants()[0]
    return e


def moles_per_kg():
    """Kilogram-moles per kilogram of each reactant, from the weights and the ratio."""
    e = entries()
    out = {}
    for side, share in ((FUEL, 1.0 / (1.0 + OF)), (OXIDANT, OF / (1.0 + OF))):
        total = sum(w for _, w in side)
        for name, w in side:
            out[name] = w / total * share / wr.formula_weight(e[name])
    return out


@pytest.fixture(scope="module")
def mixture(tmp_path_factory):
    report = run(tmp_path_factory.mktemp("hcalc"), MIXTURE)
    assert any("DETONATION PROPERTIES" in line for line in report)
    e = entries()
    n = moles_per_kg()
    return wr.Case(lib.standard_gases(), [(e[name], n[name]) for name in n]), n


def test_reactants_are_identified_once(mixture):
    names = [py_vorel.cdata.prod[j].tobytes().decode().strip() for j in range(int(indx.ngc) + 1)]
    nspx = int(indx.nspx)
    # Products keep their numbers; Air comes after them with its coefficient sets.
    jray = list(reactn.jray[:4])
    assert [names[j] for j in jray[:3]] == ["H2", "CH4", "O2"]
    assert jray[3] == nspx + 1 and indx.nspr == nspx + 1
    air = lib.standard_reactants()[0]
    for s in range(2):
        assert list(therm.coef[nspx, :, s]) == air.sets[s]


def enthalpy(case, n, t, names):
    """h/R of the named reactants, n_j H_j/R, an H/RT within 0.01 of zero taken as 0 (the
    elements in their reference state)."""
    g = case.unburned
    g.TP = t, 2e5
    h = 0.0
    for name in names:
        hrt = g.partial_molar_enthalpies[g.species_index(name)] / (R * t)
        h += n[name] * (0.0 if abs(hrt) < 0.01 else hrt) * t
    return h


@pytest.mark.parametrize("t", [298.15, 800.0, 1500.0, 3000.0, 7000.0])
def test_sums_against_the_library_polynomials(mixture, t):
    case, n = mixture
    miscr.tt[()] = t
    miscr.pp[()] = 2.0
    indx.npt[()] = 1
    py_vorel.hcalc()
    g = case.gas1(t, 2.0)
    assert miscr.tt == t  # an assigned temperature is kept
    # Above the second range the products take their third set, Air its second carried on.
    assert inpt.cpmix == pytest.approx(g["cp"] / R, rel=1e-10)
    assert miscr.hsub0 == pytest.approx(enthalpy(case, n, t, n), rel=1e-10, abs=1e-8)
    assert prtout.ssum[0] == pytest.approx(case.unburned.entropy_mass / R, rel=1e-10)
    assert inpt.hpp[1] == pytest.approx(enthalpy(case, n, t, [k for k, _ in FUEL]), rel=1e-10, abs=1e-8)
    assert inpt.hpp[0] == pytest.approx(enthalpy(case, n, t, [k for k, _ in OXIDANT]), rel=1e-10, abs=1e-8)
    if t > 1000.0:  # no reactant is zeroed: the sums are the mixture's own enthalpy
        assert miscr.hsub0 == pytest.approx(g["h"] / R, rel=1e-10)
    for k, (name, amount) in enumerate(n.items()):
        assert comp.en[reactn.jray[k] - 1, 0] == pytest.approx(amount, rel=1e-12)


def test_without_a_temperature_the_first_reactants_is_used(mixture):
    case, _ = mixture
    miscr.tt[()] = 0.0
    py_vorel.hcalc()
    assert miscr.tt == 298.15
    assert miscr.hsub0 == pytest.approx(enthalpy(case, moles_per_kg(), 298.15, moles_per_kg()), rel=1e-10)


GASEOUS = " REACTANTS MUST BE GASEOUS FOR THIS PROBLEM (HCALC)"
H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
GAS_WITHOUT_RANGES = lib.Entry("H2gas", [("H", 2.0)], 2.01588, ranges=0, phase=0, tlow=298.15, thigh=0.0,
                               value=0.0, date="TEST")


@pytest.mark.parametrize("reactants, extra, lines", [
    # A library reactant that is a liquid (and has no coefficient ranges).
    ("reac fuel H2(L) wt%=100 t,k=20.27 oxid O2 wt%=100 t,k=298.15", [],
     [GASEOUS, "", " COEFFICIENTS FOR H2(L)           ARE NOT AVAILABLE (HCALC)"]),
    # A reactant that is a condensed product of the case.
    ("reac fuel H2 wt%=90 t,k=298.15 fuel H2O(L) wt%=10 t,k=300 oxid O2 wt%=100 t,k=298.15", [], [GASEOUS]),
    # A gas the library defines at one temperature only.
    ("reac fuel H2gas wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", [GAS_WITHOUT_RANGES],
     [" COEFFICIENTS FOR H2gas           ARE NOT AVAILABLE (HCALC)"]),
    # A reactant with its own formula and enthalpy, in neither the products nor the library.
    ("reac fuel XYZ H 2 h,j/mol=0 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", [],
     [" ERROR IN DATA FOR XYZ             CHECK NAME AND TEMPERATURE RANGE IN", " thermo.inp (HCALC)"]),
])
def test_reactants_that_cannot_be_used_as_gases(tmp_path, reactants, extra, lines):
    report = run(tmp_path, ["prob det p,bar=1 o/f=8", reactants, "end"],
                 reactants=lib.standard_reactants() + extra)
    at = report.index(lines[0])
    assert report[at - 1] == "" and report[at:at + len(lines)] == lines
    assert not any("DETONATION PROPERTIES" in line for line in report)
    assert miscr.tt == 0.0 and inpt.cpmix == 0.0


def test_a_reactant_past_the_coefficient_rows_fails_the_case(tmp_path):
    # 497 gases and 3 condensed entries of H and O fill the 500 rows; the oxidant, a
    # library reactant, would be the 501st.
    gases = lib.standard_gases()
    oh = next(e for e in gases if e.name == "OH")
    gases += [dataclasses.replace(oh, name="D%03d" % k) for k in range(491)]
    h2o = next(e for e in gases if e.name == "H2O")
    hox = lib.Entry("HOX", [("H", 2.0), ("O", 2.0)], 34.01468, [h2o.sets[0], h2o.sets[1]], ranges=2)
    report = run(tmp_path, ["prob det p,bar=1 o/f=8", "reac fuel H2 wt%=100 t,k=298.15 oxid HOX wt%=100 t,k=298.15",
                            "outp short", "end"], gases=gases, reactants=[hox])
    assert indx.nspx == 500
    message = " NO ROOM FOR REACTANT HOX            : MORE THAN 500 SPECIES WITH COEFFICIENTS (HCALC)"
    assert report[report.index(message) - 1] == ""
    assert not any("DETONATION PROPERTIES" in line for line in report)
    assert indx.nspr == 500 and reactn.jray[1] == 0
    assert miscr.tt == 0.0 and inpt.cpmix == 0.0
