"""Enthalpies of the fixed-temperature reactant entries of the bundled species library.

Used by build_thermo_inp.py; run on its own to print the arithmetic:

    python tools/reactant_enthalpies.py [--xml PATH]

Every number that does not come from the species database is in PUBLIC_DATA
below with its source and uncertainty; tools/reactant_enthalpies.md explains the method.
"""

from __future__ import annotations

import math
import sys
from dataclasses import dataclass, field

R = 8.314510        # J/(mol K): the engine turns the written J/mol into h/R with this value
T0 = 298.15         # K
T_LOW = 200.0       # K, where the database's gas polynomials begin

# Values from public property data (J/mol, K). Each: (value, uncertainty, source).
PUBLIC_DATA = {
    # normal boiling points and enthalpies of vaporisation there
    "Tb H2 (para)": (20.271, 0.002, "public saturation data of parahydrogen at 0.101325 MPa"),
    "dHvap H2 (para)": (898.0, 10.0, "public phase-change data of hydrogen (0.90 kJ/mol at 20.3 K)"),
    "Tb O2": (90.188, 0.002, "public saturation data of oxygen at 0.101325 MPa"),
    "dHvap O2": (6820.0, 20.0, "public phase-change data of oxygen (6.82 kJ/mol at 90.2 K)"),
    "Tb CH4": (111.667, 0.005, "public saturation data of methane at 0.101325 MPa"),
    "dHvap CH4": (8190.0, 20.0, "public phase-change data of methane (8.19 kJ/mol at 111.7 K)"),
    # molecular constants of H2 (ground vibrational state), cm-1
    "B0 H2": (59.322, 0.001, "tabulated constants of diatomic molecules: rotational constant of the ground state"),
    "D0 H2": (0.0471, 0.0001, "tabulated constants of diatomic molecules: centrifugal distortion constant"),
    # fundamental vibration wavenumbers, cm-1 (degeneracy in the key)
    "nu O2": (1556.4, 0.1, "tabulated constants of diatomic molecules: omega_e - 2 omega_e x_e"),
    "nu CH4 x1": (2917.0, 1.0, "tabulated fundamental vibrational frequencies"),
    "nu CH4 x2": (1534.0, 1.0, "tabulated fundamental vibrational frequencies"),
    "nu CH4 x3": (3019.0, 1.0, "tabulated fundamental vibrational frequencies"),
    "nu CH4 x3 bend": (1306.0, 1.0, "tabulated fundamental vibrational frequencies"),
    # standard enthalpies of formation of liquids at 298.15 K without a database entry
    "dHf N2O4(l)": (-19564.0, 500.0, "tabulated thermochemistry of the liquid (an older tabulation gives -19.50 kJ/mol)"),
    "dHf CH3NHNH2(l)": (54200.0, 1000.0, "tabulated condensed-phase thermochemistry (combustion calorimetry)"),
    "dHf (CH3)2NNH2(l)": (48900.0, 1500.0, "tabulated condensed-phase thermochemistry (combustion calorimetry)"),
    # HTPB
    "dHvap C4H6 298": (20900.0, 500.0, "public enthalpy of vaporisation of 1,3-butadiene near 298 K"),
    "dHp C4H6": (-73000.0, 4000.0, "textbook enthalpy of polymerization of butadiene (liquid monomer to polymer, 25 C)"),
}

HC2CM = 1.4387769   # K per cm-1 (second radiation constant hc/k)

HTPB_UNITS = 50     # butadiene units per chain: HO-(C4H6)50-OH, 2739 g/mol


def value(key):
    return PUBLIC_DATA[key][0]


@dataclass
class Reactant:
    name: str
    temperature: float
    elements: list
    code: int                 # 0 gas, 1 condensed
    mw_text: str
    value: float              # J/mol written in the enthalpy field
    comment: str
    report: str
    date: str = "VOREL"
    ranges: list = field(default_factory=list)   # (tlow, thigh, number texts) for Air


# --------------------------------------------------------------------------------------
# The database's polynomials: a1..a5 for Cp/R in T^0..T^4, a6, a7 the constants.


def h_rt(a, t):
    return a[0] + t * (a[1] / 2 + t * (a[2] / 3 + t * (a[3] / 4 + t * a[4] / 5))) + a[5] / t


def h_r(ph, t):
    """H/R of a database phase at t (K), from the set that covers t."""
    a = ph.low_v if t <= 1000.0 else ph.high_v
    return h_rt(a, t) * t


def find(phases, text):
    text = " ".join(text.split())
    for ph in phases:
        if ph.text == text:
            return ph
    raise LookupError(f"the database has no phase {text!r} (needed for the reactant entries)")


# --------------------------------------------------------------------------------------
# Ideal-gas enthalpy below the database's 200 K


def h2_rotational_energy(t):
    """Mean rotational energy (K) of equilibrium hydrogen: levels B J(J+1) - D J^2 (J+1)^2
    with nuclear-spin weights 1 (even J) and 3 (odd J)."""
    b, d = value("B0 H2") * HC2CM, value("D0 H2") * HC2CM
    q = e = 0.0
    for j in range(16):  # J = 15 lies some 2e4 K up: beyond it nothing counts below 300 K
        level = b * j * (j + 1) - d * (j * (j + 1)) ** 2
        w = (1 if j % 2 == 0 else 3) * (2 * j + 1) * math.exp(-level / t)
        q += w
        e += w * level
    return e / q


VIBRATIONS = {"O2": [("nu O2", 1)],
              "CH4": [("nu CH4 x1", 1), ("nu CH4 x2", 2), ("nu CH4 x3", 3), ("nu CH4 x3 bend", 3)]}


def vibrational_energy(gas, t):
    """Mean energy (K) of the harmonic vibrations."""
    e = 0.0
    for key, degeneracy in VIBRATIONS.get(gas, []):
        theta = value(key) * HC2CM
        e += degeneracy * theta / math.expm1(theta / t)
    return e


def low_temperature_sensible(gas, tb):
    """H(200 K) - H(tb), J/mol, of the ideal gas. Hydrogen: translation (5/2 R) and the
    rotor sums of equilibrium hydrogen (its ortho-para equilibrium shifts strongly below
    200 K). O2 and CH4: translation and the classical rotor (Cp = 7/2 R and 4 R) and the
    harmonic vibrations."""
    if gas == "H2":
        return R * (2.5 * (T_LOW - tb) + h2_rotational_energy(T_LOW) - h2_rotational_energy(tb))
    cp = {"O2": 3.5, "CH4": 4.0}[gas]
    return R * (cp * (T_LOW - tb) + vibrational_energy(gas, T_LOW) - vibrational_energy(gas, tb))


# --------------------------------------------------------------------------------------


def formula_weight(elements, weights):
    return sum(c * weights[s] for s, c in elements)


def cryogen(phases, weights, name, gas_text, gas, elements):
    """A liquid at its normal boiling point: gas enthalpy of formation at 298.15 K, minus
    the gas's sensible enthalpy from the boiling point to 298.15 K, minus the enthalpy of
    vaporisation."""
    ph = find(phases, gas_text)
    tb = value(f"Tb {gas} (para)" if gas == "H2" else f"Tb {gas}")
    dhvap = value(f"dHvap {gas} (para)" if gas == "H2" else f"dHvap {gas}")
    hf = h_r(ph, T0) * R
    upper = (h_r(ph, T0) - h_r(ph, T_LOW)) * R
    lower = low_temperature_sensible(gas, tb)
    h = hf - upper - lower - dhvap
    report = (f"{name}: {tb:.3f} K, {h:.3f} J/mol = Hf({gas} gas, 298.15 K) {round(hf, 3) + 0.0:.3f} "
              f"- [H(298.15)-H(200)] {upper:.3f} (database) - [H(200)-H({tb:g})] {lower:.3f} (ideal gas) "
              f"- dHvap {dhvap:.1f}")
    comment = f"{name[:-3]} liquid at its normal boiling point, derived (tools/)"
    return Reactant(name, tb, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment, report)


def at_298(phases, weights, name, text, elements, why):
    """An entry from the database's own condensed phase, evaluated at 298.15 K."""
    ph = find(phases, text)
    if not ph.tmin <= T0 <= ph.tmax:
        raise LookupError(f"{text!r} does not cover 298.15 K")
    h = h_r(ph, T0) * R
    report = f"{name}: 298.150 K, {round(h, 3) + 0.0:.3f} J/mol = H(298.15) of the database's {text!r}{why}"
    comment = f"from the database's {text.split()[0]} at 298.15 K{why}"
    return Reactant(name, T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment[:65], report)


def handbook_liquid(weights, name, key, elements):
    h = value(key)
    report = f"{name}: 298.150 K, {h:.3f} J/mol = standard enthalpy of formation of the liquid ({PUBLIC_DATA[key][2]})"
    comment = "liquid at 298.15 K, handbook enthalpy of formation (tools/)"
    return Reactant(name, T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment, report)


def htpb(phases, weights):
    """HO-(C4H6)n-OH: n polymerised butadiene units and two hydroxyl end groups, written
    per repeat unit (the chain divided by n: C4 H6+2/n O2/n), so that the formula fits
    the report's fields; the enthalpy per kilogram is the chain's.
    Unit: butadiene gas (database) - its vaporisation - polymerisation enthalpy.
    End group: the change from n-butane to 1-butanol (database, gas)."""
    butadiene = find(phases, "C4H6  1,3-butadi")
    butane = find(phases, "C4H10 n-butane")
    butanol = find(phases, "C4H10O-N")
    gas = h_r(butadiene, T0) * R
    unit = gas - value("dHvap C4H6 298") + value("dHp C4H6")
    oh = (h_r(butanol, T0) - h_r(butane, T0)) * R
    n = HTPB_UNITS
    chain = [("C", 4.0 * n), ("H", 6.0 * n + 2), ("O", 2.0)]
    elements = [("C", 4.0), ("H", 6.0 + 2.0 / n), ("O", 2.0 / n)]
    mw_text = f"{formula_weight(elements, weights):.5f}"
    # the chain's enthalpy per kilogram, times the unit's weight as written
    h = (n * unit + 2 * oh) / formula_weight(chain, weights) * float(mw_text)
    report = (f"HTPB: 298.150 K, {h:.3f} J/mol per C4H6 unit of HO-(C4H6){n}-OH = unit {unit:.3f} "
              f"[C4H6 gas {gas:.3f} - dHvap {value('dHvap C4H6 298'):.1f} + dHp {value('dHp C4H6'):.1f}] "
              f"+ 2/{n} x OH end group {oh:.3f} [1-butanol - n-butane, database]")
    comment = f"HTPB per C4H6 unit of HO-(C4H6){n}-OH, derived (tools/)"
    return Reactant("HTPB", T0, elements, 1, mw_text, h, comment, report)


def air(ph):
    """The database's air mixture as the gas reactant Air (the compiler sets its formula)."""
    ranges = [(ph.tmin, 1000.0, ph.low_w), (1000.0, ph.tmax, ph.high_w)]
    h = h_r(ph, T0) * R
    report = f"Air: gas, {ph.tmin:g}-{ph.tmax:g} K, the database's AIR polynomials; H(298.15) {h:.3f} J/mol"
    elements = [("N", 1.56168), ("O", 0.41959), ("AR", 0.009365), ("C", 0.000319)]
    return Reactant("Air", T0, elements, 0, ph.mw_written, h, f"{ph.text} [{ph.source} {ph.date}]"[:65],
                    report, date=ph.date[:6], ranges=ranges)


def reactant_entries(phases, air_phase, weights):
    out = [
        cryogen(phases, weights, "H2(L)", "H2  REF ELEMENT", "H2", [("H", 2.0)]),
        cryogen(phases, weights, "O2(L)", "O2 REF ELEMENT", "O2", [("O", 2.0)]),
        cryogen(phases, weights, "CH4(L)", "CH4   ANHARMONIC", "CH4", [("C", 1.0), ("H", 4.0)]),
        handbook_liquid(weights, "N2O4(L)", "dHf N2O4(l)", [("N", 2.0), ("O", 4.0)]),
        at_298(phases, weights, "N2H4(L)", "N2H4(L) Hydrazin", [("N", 2.0), ("H", 4.0)], ""),
        handbook_liquid(weights, "CH3NHNH2(L)", "dHf CH3NHNH2(l)", [("C", 1.0), ("H", 6.0), ("N", 2.0)]),
        handbook_liquid(weights, "(CH3)2NNH2(L)", "dHf (CH3)2NNH2(l)", [("C", 2.0), ("H", 8.0), ("N", 2.0)]),
        at_298(phases, weights, "H2O2(L)", "H2O2(L)", [("H", 2.0), ("O", 2.0)], ""),
        at_298(phases, weights, "C2H5OH(L)", "C2H5OH(L)", [("C", 2.0), ("H", 6.0), ("O", 1.0)], ""),
        at_298(phases, weights, "RP-1", "Jet-A(L)", [("C", 12.0), ("H", 23.0)], ", kerosene surrogate"),
        at_298(phases, weights, "NH4ClO4(cr)", "NH4CLO4(I)", [("N", 1.0), ("H", 4.0), ("CL", 1.0), ("O", 4.0)], ""),
        at_298(phases, weights, "Al(cr)", "AL(cr) REF ELEMEN", [("AL", 1.0)], ""),
        htpb(phases, weights),
    ]
    if air_phase is not None:
        out.append(air(air_phase))
    return out


def main(argv=None):
    import argparse
    import build_thermo_inp as b

    parser = argparse.ArgumentParser(description="Print the arithmetic of the reactant entries.")
    parser.add_argument("--xml", help="BURCAT_THR.xml (default: the one of the installed thermochem package)")
    args = parser.parse_args(argv)
    try:
        phases = b.read_database(args.xml or b.default_xml())
    except b.BuildError as exc:
        print(f"reactant_enthalpies: {exc}", file=sys.stderr)
        return 1
    for ph in phases:
        b.read_numbers(ph)
    air_phase = next((ph for ph in phases if ph.text.split()[:1] == ["AIR"]), None)
    for r in reactant_entries(phases, air_phase, b.ATOMIC_WEIGHTS):
        print(r.report)
    print()
    for key, (v, u, source) in PUBLIC_DATA.items():
        print(f"{key}: {v:g} +/- {u:g}  ({source})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
