"""Propellant ingredients of the bundled library: each new entry's enthalpy against a
second, independent route, the ingredient names, and rocket performance of propellants
given by their common names against a Cantera reference on the same species data."""

import math
import os
import sys

import pytest

import vorel
from support import run_case
from vorel import library

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
TOOLS = os.path.join(ROOT, "tools")
LIBRARY_TEXT = os.path.join(ROOT, "python", "vorel", "data", "thermo.inp")


def tools():
    sys.path.insert(0, TOOLS)
    try:
        import build_thermo_inp
        import reactant_enthalpies
    finally:
        sys.path.remove(TOOLS)
    return build_thermo_inp, reactant_enthalpies


@pytest.fixture(scope="module")
def database():
    thermochem = pytest.importorskip("thermochem", reason="the database ships with thermochem")
    tool, r = tools()
    phases = tool.read_database(os.path.join(os.path.dirname(thermochem.__file__), "BURCAT_THR.xml"))
    for ph in phases:
        tool.read_numbers(ph)
    return phases, r


def written_enthalpy(name):
    """J/mol of a reactant entry as the library text holds it."""
    return next(s.heat_of_formation for s in library.library() if s.name == name and s.reactant_only)


def gas_h(r, phases, text, t):
    return r.h_r(r.find(phases, text), t) * r.R


# ---------------------------------------------------------------- enthalpies, a second route

@pytest.mark.parametrize("name, gas, text", [("N2O(L)", "N2O", "N2O"), ("NH3(L)", "NH3", "NH3 Anharmonic"),
                                             ("C3H8(L)", "C3H8", "C3H8"), ("F2(L)", "F2", "F2 REF ELEMENT")])
def test_liquefied_gas_at_its_boiling_point_against_an_equation_of_state(database, name, gas, text):
    """At Tb the entry (database gas less the tabulated vaporisation enthalpy) against the
    gas less the saturated liquid's residual enthalpy from the Peng-Robinson equation of
    state, which takes only the critical constants: within the entry's uncertainty and
    3 % of the vaporisation enthalpy (the equation's usual error there)."""
    phases, r = database
    tb = r.value(f"Tb {gas}")
    p, liquid, _ = r.peng_robinson_saturation(gas, tb)
    assert p == pytest.approx(101325.0, rel=0.05)  # the equation's boiling point is the tabulated one
    ideal = gas_h(r, phases, text, tb) if tb >= r.T_LOW else (
        gas_h(r, phases, text, r.T_LOW) - r.low_temperature_sensible(gas, tb))
    second = ideal + liquid
    assert abs(written_enthalpy(name) - second) <= r.UNCERTAINTY[name] + 0.03 * r.value(f"dHvap {gas}")


def test_saturated_nitrous_oxide_at_298_against_the_boiling_point_entry(database):
    """N2O(L)298 (equation of state at 298.15 K) against N2O(L) at Tb plus the liquid's
    enthalpy rise from Tb to 298.15 K with the Rowlinson-Bondi liquid heat capacity over
    the database's ideal gas (the saturation-pressure term left out: 0.6 kJ/mol)."""
    phases, r = database
    tb, tc, w = r.value("Tb N2O"), r.value("Tc N2O"), r.value("omega N2O")
    n2o = r.find(phases, "N2O")

    def excess(t):  # Cp(liquid) - Cp(ideal gas), J/(mol K)
        x = 1.0 - t / tc
        return r.R * (1.586 + 0.49 / x + w * (4.2775 + 6.3 * x ** (1 / 3) / (t / tc) + 0.4355 / x))

    steps = 4000
    rise = sum(excess(tb + (r.T0 - tb) * (k + 0.5) / steps) for k in range(steps)) * (r.T0 - tb) / steps
    ideal_rise = (r.h_r(n2o, r.T0) - r.h_r(n2o, r.T_LOW)) * r.R + r.low_temperature_sensible("N2O", tb)
    second = written_enthalpy("N2O(L)") + ideal_rise + rise
    assert abs(written_enthalpy("N2O(L)298") - second) <= r.UNCERTAINTY["N2O(L)298"] + 600.0


def test_nitric_acid_against_the_gas_less_its_vaporisation(database):
    phases, r = database
    second = gas_h(r, phases, "HNO3", r.T0) - r.value("dHvap HNO3 298")
    tolerance = r.UNCERTAINTY["HNO3(L)"] + r.PUBLIC_DATA["dHvap HNO3 298"][1]
    assert abs(written_enthalpy("HNO3(L)") - second) <= tolerance


def test_polyethylene_and_paraffin_against_the_liquid_alkanes(database):
    """Per CH2 group the database's liquid n-alkanes (decane less nonane) give the melt;
    the crystal lies below it by the enthalpy of melting at 298.15 K."""
    phases, r = database
    decane = r.h_r(r.find(phases, "C10H22(L)"), r.T0) * r.R
    ch2 = decane - r.h_r(r.find(phases, "C9H20(L)"), r.T0) * r.R
    melt = (r.value("dHfus PE per CH2") - r.value("dCp PE per CH2") * (414.6 - r.T0)) * r.value("crystallinity PE")
    pe = 2 * (ch2 - melt)
    # the crystallinity's range dominates: 0.2 x 3.2 kJ/mol per CH2
    assert abs(written_enthalpy("Polyethylene") - pe) <= r.UNCERTAINTY["Polyethylene"] + 2 * 700.0
    paraffin = decane + 22 * ch2 - r.value("dHmelt C32H66 298")
    tolerance = r.UNCERTAINTY["Paraffin"] + r.PUBLIC_DATA["dHmelt C32H66 298"][1]
    assert abs(written_enthalpy("Paraffin") - paraffin) <= tolerance


# ---------------------------------------------------------------- names

def test_every_alias_names_its_entry():
    for item in library.ingredients():
        for key in (item.name, *item.aliases):
            assert library.entry_name(key) == item.entry, key
            if key != item.entry:  # an entry's own name also finds the names that contain it
                assert set(vorel.species(key)["name"]) == {item.entry}, key
    # the two liquids of nitrous oxide stay apart; kerosene stays RP-1's
    assert library.entry_name("nitrous oxide") == "N2O(L)298" and library.entry_name("LN2O") == "N2O(L)"
    assert library.entry_name("kerosene") == "RP-1" and library.entry_name("Jet-A") == "C12H23(L)"


# ---------------------------------------------------------------- rocket tables

CHON = "H H2 O O2 OH H2O HO2 H2O2 N N2 NO NO2 N2O NH NH2 NH3 HNO C CO CO2 CH4 CH2O CH3 HCN HNCO"
CL_AL = CHON + " Cl Cl2 HCl ClO HOCl Al AlO AlOH AlO2 AlO2H Al2O Al2O2 Al2O3 AlH Al2O3(cr) Al2O3(L)"
AL = CHON + " Al AlO AlOH AlO2 AlO2H Al2O Al2O2 Al2O3 AlH Al2O3(cr) Al2O3(L)"
# (common name, role, weight % within its role), O/F, product species
CASES = {
    "N2O/paraffin": ([("nitrous oxide", "oxid", 100), ("paraffin wax", "fuel", 100)], 7.5, CHON),
    "N2O/HTPB": ([("nitrous oxide", "oxid", 100), ("HTPB", "fuel", 100)], 7.0, CHON),
    "LOX/C3H8": ([("LOX", "oxid", 100), ("propane", "fuel", 100)], 2.9, CHON),
    "NH3/LOX": ([("LOX", "oxid", 100), ("ammonia", "fuel", 100)], 1.3, CHON),
    "HNO3/UDMH": ([("WFNA", "oxid", 100), ("UDMH", "fuel", 100)], 2.6, CHON),
    "ADN/GAP/Al": ([("ADN", "oxid", 100), ("GAP", "fuel", 50), ("aluminium", "fuel", 50)], 1.5, AL),
    "AP/PBAN/Al": ([("AP", "oxid", 100), ("PBAN", "fuel", 50), ("aluminium", "fuel", 50)], 2.125, CL_AL),
    "CH3NO2": ([("nitromethane", "name", 100)], None, CHON),
}
PC, AREA_RATIO = 70.0, 40.0


def only_lines(only, width=72):
    """The only dataset in lines the input reads whole (continued by leading blanks)."""
    lines, line = [], "only"
    for name in only.split():
        if len(line) + 1 + len(name) > width:
            lines.append(line)
            line = "    "
        line += " " + name
    return lines + [line]


def temperature_of(entry):
    s = next(s for s in library.library() if s.name == entry)
    return s.t_assigned if s.reactant_only else 298.15


@pytest.mark.parametrize("case", sorted(CASES))
def test_rocket_by_common_names_against_the_reference(library_dir, case):
    from support.rocket_reference import RocketReference

    ingredients, o_f, only = CASES[case]
    entries = [(library.entry_name(n), role, w) for n, role, w in ingredients]
    reac = [f"{'reac' if k == 0 else '':4} {role} {e} wt%={w:g} t,k={temperature_of(e):g}"  # a line each
            for k, (e, role, w) in enumerate(entries)]
    ratio = f" o/f={o_f:g}" if o_f is not None else ""
    run_case(library_dir, [f"prob case=ROCKET rocket equilibrium p,bar={PC:g}{ratio} sup={AREA_RATIO:g}", *reac,
                           *only_lines(only), "output siunit", "end"], read_data=1)
    chamber, _, exit_ = RocketReference(LIBRARY_TEXT).run(PC, (), (), (AREA_RATIO,))
    reactants = [vorel.Reactant(n, role, amount=w, temperature=temperature_of(e))
                 for (n, role, w), (e, _, _) in zip(ingredients, entries)]
    table = vorel.rocket(reactants, pc=PC, o_f=o_f, sup=[AREA_RATIO], only=only.split()).table.set_index("station")
    assert (table["status"] == "converged").all(), table["message"]
    assert table.loc["chamber", "t_K"] == pytest.approx(chamber["T"], rel=1e-4)
    assert table.loc["exit", "ivac_m_s"] == pytest.approx(exit_["ivac"], rel=1e-4)
    # the bulk density from the ingredients' densities, by weight fraction of the whole (a
    # monopropellant: its own)
    share = {"oxid": o_f / (1.0 + o_f), "fuel": 1.0 / (1.0 + o_f)} if o_f is not None else {"name": 1.0}
    inverse = sum(share[role] * w / 100.0 / library.density(e) for e, role, w in entries)
    assert table.loc["exit", "rho_bulk_kg_m3"] == pytest.approx(1.0 / inverse, rel=1e-9)
    assert table.loc["exit", "ivac_rho_kg_m2s"] == pytest.approx(exit_["ivac"] / inverse, rel=1e-4)
