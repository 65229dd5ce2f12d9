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
    # more cryogens and liquefied gases at their normal boiling points
    "Tb N2O": (184.67, 0.05, "public saturation data of nitrous oxide at 0.101325 MPa"),
    "dHvap N2O": (16530.0, 100.0, "public phase-change data of nitrous oxide (16.53 kJ/mol at 184.7 K)"),
    "Tb NH3": (239.82, 0.05, "public saturation data of ammonia at 0.101325 MPa"),
    "dHvap NH3": (23330.0, 60.0, "public phase-change data of ammonia (23.33 kJ/mol at 239.8 K)"),
    "Tb C3H8": (231.04, 0.05, "public saturation data of propane at 0.101325 MPa"),
    "dHvap C3H8": (19040.0, 200.0, "public phase-change data of propane (19.04 kJ/mol at 231.0 K; 18.8 to 19.1 tabulated)"),
    "Tb F2": (85.03, 0.05, "public saturation data of fluorine at 0.101325 MPa"),
    "dHvap F2": (6620.0, 80.0, "public phase-change data of fluorine (6.62 kJ/mol at 85.0 K; 6.54 to 6.62 tabulated)"),
    "nu F2": (894.2, 1.0, "tabulated constants of diatomic molecules: omega_e - 2 omega_e x_e"),
    "nu N2O x1": (1284.9, 1.0, "tabulated fundamental vibrational frequencies"),
    "nu N2O x2": (588.8, 1.0, "tabulated fundamental vibrational frequencies (bend, twofold)"),
    "nu N2O x3": (2223.8, 1.0, "tabulated fundamental vibrational frequencies"),
    # critical constants and acentric factors (Peng-Robinson equation of state)
    "Tc N2O": (309.52, 0.05, "tabulated critical constants"),
    "Pc N2O": (7.245e6, 0.01e6, "tabulated critical constants (Pa)"),
    "omega N2O": (0.1613, 0.003, "tabulated acentric factors"),
    "Tc NH3": (405.40, 0.1, "tabulated critical constants"),
    "Pc NH3": (11.333e6, 0.01e6, "tabulated critical constants (Pa)"),
    "omega NH3": (0.256, 0.003, "tabulated acentric factors"),
    "Tc C3H8": (369.83, 0.05, "tabulated critical constants"),
    "Pc C3H8": (4.248e6, 0.005e6, "tabulated critical constants (Pa)"),
    "omega C3H8": (0.1524, 0.002, "tabulated acentric factors"),
    "Tc F2": (144.41, 0.05, "tabulated critical constants"),
    "Pc F2": (5.172e6, 0.01e6, "tabulated critical constants (Pa)"),
    "omega F2": (0.0449, 0.003, "tabulated acentric factors"),
    # standard enthalpies of formation of condensed substances at 298.15 K
    "dHf HNO3(l)": (-174100.0, 500.0, "tabulated thermochemistry of the liquid (chemical thermodynamic tables, 1980s)"),
    "dHf CH3NO2(l)": (-113100.0, 1000.0, "tabulated condensed-phase thermochemistry (combustion calorimetry; -112.6 to -113.1)"),
    "dHf ADN(cr)": (-150600.0, 8000.0, "energetic-materials thermochemistry tables (2000s; -135 to -151 kJ/mol reported)"),
    "dHf KClO4(cr)": (-432750.0, 500.0, "tabulated thermochemistry of the solid (chemical thermodynamic tables, 1980s)"),
    "dHf AlH3(cr)": (-11400.0, 1000.0, "tabulated thermochemistry of alpha-alane (calorimetry, 1970s)"),
    "dHf LiH(cr)": (-90630.0, 200.0, "tabulated thermochemistry of the solid (thermochemical tables, 1980s)"),
    "dHf C32H66(cr)": (-968000.0, 10000.0, "tabulated thermochemistry of the solid n-alkanes (combustion calorimetry)"),
    "dHf PE per CH2": (-28500.0, 1000.0, "polymer thermochemistry tables (heat of combustion 46.4 MJ/kg, semicrystalline, 1990s)"),
    "dHf GAP per unit": (117200.0, 20000.0, "energetic-binder data tables (2000s; 95 to 142 kJ/mol per C3H5N3O reported)"),
    "dHf NC 12.2": (-2705.0, 100.0, "energetic-materials data tables (2000s), kJ/kg of 12.2 % N nitrocellulose"),
    "dHf NC 13.4": (-2499.0, 100.0, "energetic-materials data tables (2000s), kJ/kg of 13.4 % N nitrocellulose"),
    # PBAN: the monomers other than butadiene
    "dHvap C3H3N 298": (33000.0, 500.0, "public enthalpy of vaporisation of acrylonitrile near 298 K"),
    "dHp C3H3N": (-76500.0, 3000.0, "textbook enthalpy of polymerization of acrylonitrile (liquid to polymer, 25 C)"),
    "dHvap C3H4O2 298": (53000.0, 5000.0, "public enthalpy of vaporisation of acrylic acid near 298 K"),
    "dHp C3H4O2": (-67000.0, 5000.0, "textbook enthalpy of polymerization of acrylic acid (liquid to polymer, 25 C)"),
    # used by the second, independent routes that the tests check the entries against
    "dHvap HNO3 298": (39100.0, 300.0, "public enthalpy of vaporisation of nitric acid at 298.15 K"),
    "dHfus PE per CH2": (4110.0, 150.0, "polymer handbook: fusion of the fully crystalline polymer, 293 J/g at 414.6 K"),
    "dCp PE per CH2": (8.0, 2.0, "polymer handbook: heat capacity of the melt less the crystal near 300 K, J/(mol K)"),
    "crystallinity PE": (0.6, 0.2, "polymer handbook: the usual range of polyethylene grades, 0.4 to 0.8"),
    "dHmelt C32H66 298": (116000.0, 15000.0, "tabulated fusion and solid-transition enthalpies of n-dotriacontane "
                                             "less (Cp,l - Cp,s)(Tm - 298 K)"),
}

# The uncertainty (J/mol, as each entry is written) of the new entries' enthalpies.
UNCERTAINTY = {
    "N2O(L)": 110.0, "N2O(L)298": 600.0, "NH3(L)": 60.0, "C3H8(L)": 200.0, "F2(L)": 80.0, "HNO3(L)": 500.0,
    "CH3NO2(L)": 1000.0, "NH4N(NO2)2(cr)": 8000.0, "KClO4(cr)": 500.0, "AlH3(cr)": 1000.0, "LiH(cr)": 200.0,
    "Paraffin": 10000.0, "Polyethylene": 2000.0, "GAP": 20000.0, "CTPB": 5000.0, "PBAN": 10000.0,
    "Nitrocellulose": 27000.0,
}

HC2CM = 1.4387769   # K per cm-1 (second radiation constant hc/k)

HTPB_UNITS = 50     # butadiene units per chain: HO-(C4H6)50-OH, 2739 g/mol
CTPB_UNITS = 80     # butadiene units per chain: HOOC-(C4H6)80-COOH, 4418 g/mol
PBAN_MASS = (("butadiene", 0.84), ("acrylic acid", 0.10), ("acrylonitrile", 0.06))  # per 100 g
NC_NITROGEN = 12.6  # mass % of nitrogen of the nitrocellulose entry (propellant grade)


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


VIBRATIONS = {"O2": [("nu O2", 1)], "F2": [("nu F2", 1)],
              "N2O": [("nu N2O x1", 1), ("nu N2O x2", 2), ("nu N2O x3", 1)],
              "CH4": [("nu CH4 x1", 1), ("nu CH4 x2", 2), ("nu CH4 x3", 3), ("nu CH4 x3 bend", 3)]}
ROTOR_CP = {"O2": 3.5, "F2": 3.5, "N2O": 3.5, "CH4": 4.0}  # translation and classical rotor, Cp/R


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
    200 K). The others: translation and the classical rotor (Cp = 7/2 R linear, 4 R
    CH4) and the harmonic vibrations."""
    if gas == "H2":
        return R * (2.5 * (T_LOW - tb) + h2_rotational_energy(T_LOW) - h2_rotational_energy(tb))
    cp = ROTOR_CP[gas]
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
    if tb >= T_LOW:  # the database's polynomial reaches down to the boiling point
        upper = (h_r(ph, T0) - h_r(ph, tb)) * R
        h = hf - upper - dhvap
        report = (f"{name}: {tb:.3f} K, {h:.3f} J/mol = Hf({gas} gas, 298.15 K) {round(hf, 3) + 0.0:.3f} "
                  f"- [H(298.15)-H({tb:g})] {upper:.3f} (database) - dHvap {dhvap:.1f}")
    else:
        upper = (h_r(ph, T0) - h_r(ph, T_LOW)) * R
        lower = low_temperature_sensible(gas, tb)
        h = hf - upper - lower - dhvap
        report = (f"{name}: {tb:.3f} K, {h:.3f} J/mol = Hf({gas} gas, 298.15 K) {round(hf, 3) + 0.0:.3f} "
                  f"- [H(298.15)-H(200)] {upper:.3f} (database) - [H(200)-H({tb:g})] {lower:.3f} (ideal gas) "
                  f"- dHvap {dhvap:.1f}")
    comment = f"{name[:-3]} liquid at its normal boiling point, derived (tools/)"
    return Reactant(name, tb, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment, report)


def _cubic_roots(c2, c1, c0):
    """Real roots of z^3 + c2 z^2 + c1 z + c0, ascending."""
    q = (3 * c1 - c2 * c2) / 9
    r = (9 * c2 * c1 - 27 * c0 - 2 * c2 ** 3) / 54
    d = q ** 3 + r * r
    if d > 0:
        s = math.copysign(abs(r + math.sqrt(d)) ** (1 / 3), r + math.sqrt(d))
        t = math.copysign(abs(r - math.sqrt(d)) ** (1 / 3), r - math.sqrt(d))
        return [s + t - c2 / 3]
    theta = math.acos(r / math.sqrt(-q ** 3))
    return sorted(2 * math.sqrt(-q) * math.cos((theta + 2 * math.pi * k) / 3) - c2 / 3 for k in range(3))


def peng_robinson_saturation(gas, t):
    """(saturation pressure Pa, residual enthalpy H - H(ideal gas) of the saturated liquid,
    of the saturated vapour, J/mol) at t from the Peng-Robinson equation of state with the
    substance's critical constants and acentric factor."""
    tc, pc, w = value(f"Tc {gas}"), value(f"Pc {gas}"), value(f"omega {gas}")
    k = 0.37464 + 1.54226 * w - 0.26992 * w * w
    root = math.sqrt(t / tc)
    ac, b = 0.45724 * (R * tc) ** 2 / pc, 0.07780 * R * tc / pc
    a = ac * (1 + k * (1 - root)) ** 2
    dadt = -ac * k * (1 + k * (1 - root)) / math.sqrt(t * tc)
    s2 = math.sqrt(2.0)

    def phases(p):
        big_a, big_b = a * p / (R * t) ** 2, b * p / (R * t)
        zs = [z for z in _cubic_roots(big_b - 1, big_a - 3 * big_b ** 2 - 2 * big_b,
                                      big_b ** 3 + big_b ** 2 - big_a * big_b) if z > big_b]
        out = []
        for z in (zs[0], zs[-1]):
            log_term = math.log((z + (1 + s2) * big_b) / (z + (1 - s2) * big_b))
            ln_phi = z - 1 - math.log(z - big_b) - big_a / (2 * s2 * big_b) * log_term
            h_res = R * t * (z - 1) + (t * dadt - a) / (2 * s2 * b) * log_term
            out.append((ln_phi, h_res))
        return out

    p = pc * math.exp(5.373 * (1 + w) * (1 - tc / t))  # Wilson's estimate, then equal fugacities
    for _ in range(500):
        (lnl, _), (lnv, _) = phases(p)
        p *= math.exp(lnl - lnv)
        if abs(lnl - lnv) < 1e-13:
            break
    (_, liquid), (_, vapour) = phases(p)
    return p, liquid, vapour


def saturated_liquid(phases, weights, name, gas_text, gas, elements, t):
    """The saturated liquid at t: the database's ideal gas at 298.15 K and t less the
    liquid's residual enthalpy from the Peng-Robinson equation of state."""
    ph = find(phases, gas_text)
    hf = h_r(ph, T0) * R
    sensible = (h_r(ph, T0) - h_r(ph, t)) * R
    p, liquid, vapour = peng_robinson_saturation(gas, t)
    h = hf - sensible + liquid
    between = f" - [H(298.15)-H({t:g})] {sensible:.3f} (database)" if t != T0 else ""
    report = (f"{name}: {t:.3f} K, {h:.3f} J/mol = Hf({gas} gas, 298.15 K) {round(hf, 3) + 0.0:.3f}"
              f"{between} + residual enthalpy of the saturated liquid "
              f"{liquid:.3f} (Peng-Robinson, saturation at {p / 1e6:.4f} MPa; of the vapour {vapour:.3f})")
    comment = f"{gas} saturated liquid at {t:g} K, derived (tools/)"
    return Reactant(name, t, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment, report)


def at_298(phases, weights, name, text, elements, why):
    """An entry from the database's own condensed phase, evaluated at 298.15 K."""
    ph = find(phases, text)
    if not ph.tmin <= T0 <= ph.tmax:
        raise LookupError(f"{text!r} does not cover 298.15 K")
    h = h_r(ph, T0) * R
    report = f"{name}: 298.150 K, {round(h, 3) + 0.0:.3f} J/mol = H(298.15) of the database's {text!r}{why}"
    comment = f"from the database's {text.split()[0]} at 298.15 K{why}"
    return Reactant(name, T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment[:65], report)


def handbook_liquid(weights, name, key, elements, state="liquid"):
    h = value(key)
    report = f"{name}: 298.150 K, {h:.3f} J/mol = standard enthalpy of formation of the {state} ({PUBLIC_DATA[key][2]})"
    comment = f"{state} at 298.15 K, handbook enthalpy of formation (tools/)"
    return Reactant(name, T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h, comment, report)


def _six_columns(count):
    """An atom count rounded to what the library's six-column field holds exactly."""
    return round(count, 5 if count < 1 else 4 if count < 10 else 3)


def polyethylene(weights):
    """(C2H4)n per C2H4 repeat unit: twice the enthalpy of formation per CH2 group."""
    per_ch2 = value("dHf PE per CH2")
    elements = [("C", 2.0), ("H", 4.0)]
    h = 2 * per_ch2
    report = (f"Polyethylene: 298.150 K, {h:.3f} J/mol per C2H4 repeat unit = 2 x {per_ch2:.1f} per CH2 "
              f"({PUBLIC_DATA['dHf PE per CH2'][2]})")
    return Reactant("Polyethylene", T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h,
                    "polyethylene per C2H4 unit, handbook value (tools/)", report)


def gap(weights):
    """Glycidyl azide polymer per C3H5N3O repeat unit (end groups not counted)."""
    h = value("dHf GAP per unit")
    elements = [("C", 3.0), ("H", 5.0), ("N", 3.0), ("O", 1.0)]
    report = (f"GAP: 298.150 K, {h:.3f} J/mol per C3H5N3O repeat unit, -[CH2-CH(CH2N3)-O]- "
              f"({PUBLIC_DATA['dHf GAP per unit'][2]})")
    return Reactant("GAP", T0, elements, 1, f"{formula_weight(elements, weights):.5f}", h,
                    "GAP per C3H5N3O repeat unit, handbook value (tools/)", report)


def nitrocellulose(weights):
    """Cellulose nitrate of NC_NITROGEN % N per glucose unit C6H(10-x)O5(NO2)x, its
    enthalpy per kilogram interpolated in the nitrogen content between two tabulated
    grades."""
    wn, wh, wo, wc = (weights[s] for s in ("N", "H", "O", "C"))
    unit, no2_less_h = 6 * wc + 10 * wh + 5 * wo, wn + 2 * wo - wh
    f = NC_NITROGEN / 100.0
    x = _six_columns(f * unit / (wn - f * no2_less_h))  # nitrate groups per glucose unit
    elements = [("C", 6.0), ("H", 10.0 - x), ("N", x), ("O", 5.0 + 2 * x)]
    mw_text = f"{formula_weight(elements, weights):.5f}"
    lo, hi = value("dHf NC 12.2"), value("dHf NC 13.4")
    per_kg = lo + (hi - lo) * (NC_NITROGEN - 12.2) / (13.4 - 12.2)
    h = per_kg * float(mw_text)  # kJ/kg x g/mol = J/mol
    report = (f"Nitrocellulose: 298.150 K, {h:.3f} J/mol per glucose unit C6H{10 - x:.4f}O5(NO2){x:.4f} "
              f"({NC_NITROGEN:g} % N, {float(mw_text):.5f} g/mol) = {per_kg:.1f} kJ/kg, interpolated in % N "
              f"between {lo:.1f} (12.2 % N) and {hi:.1f} (13.4 % N)")
    return Reactant("Nitrocellulose", T0, elements, 1, mw_text, h,
                    f"nitrocellulose {NC_NITROGEN:g} % N per glucose unit (tools/)", report)


def _butadiene_unit(phases):
    gas = h_r(find(phases, "C4H6  1,3-butadi"), T0) * R
    return gas, gas - value("dHvap C4H6 298") + value("dHp C4H6")


def ctpb(phases, weights):
    """HOOC-(C4H6)n-COOH per C4H6 repeat unit, as HTPB: the unit from butadiene, each end
    group the change from methane to acetic acid (database, gas)."""
    _, unit = _butadiene_unit(phases)
    cooh = (h_r(find(phases, "CH3COOH"), T0) - h_r(find(phases, "CH4   ANHARMONIC"), T0)) * R
    n = CTPB_UNITS
    chain = [("C", 4.0 * n + 2), ("H", 6.0 * n + 2), ("O", 4.0)]
    elements = [("C", 4.0 + 2.0 / n), ("H", 6.0 + 2.0 / n), ("O", 4.0 / n)]
    mw_text = f"{formula_weight(elements, weights):.5f}"
    h = (n * unit + 2 * cooh) / formula_weight(chain, weights) * float(mw_text)
    report = (f"CTPB: 298.150 K, {h:.3f} J/mol per C4H6 unit of HOOC-(C4H6){n}-COOH = unit {unit:.3f} (as HTPB) "
              f"+ 2/{n} x COOH end group {cooh:.3f} [acetic acid - methane, database]")
    return Reactant("CTPB", T0, elements, 1, mw_text, h, f"CTPB per C4H6 unit of HOOC-(C4H6){n}-COOH (tools/)", report)


def pban(phases, weights):
    """Polybutadiene-acrylic acid-acrylonitrile per 100 g of the PBAN_MASS composition:
    each monomer unit from its database gas, less its vaporisation, plus its enthalpy of
    polymerisation."""
    gas_b, unit_b = _butadiene_unit(phases)
    gas_a = h_r(find(phases, "C3H4O2 CH2=CH-C"), T0) * R
    gas_n = h_r(find(phases, "C3H3N CH2=CHCN"), T0) * R
    units = {"butadiene": ([("C", 4), ("H", 6)], unit_b),
             "acrylic acid": ([("C", 3), ("H", 4), ("O", 2)], gas_a - value("dHvap C3H4O2 298") + value("dHp C3H4O2")),
             "acrylonitrile": ([("C", 3), ("H", 3), ("N", 1)], gas_n - value("dHvap C3H3N 298") + value("dHp C3H3N"))}
    counts, h, parts = {}, 0.0, []
    for monomer, mass in PBAN_MASS:
        formula, unit = units[monomer]
        moles = 100.0 * mass / formula_weight(formula, weights)
        for symbol, c in formula:
            counts[symbol] = counts.get(symbol, 0.0) + moles * c
        h += moles * unit
        parts.append(f"{moles:.5f} {monomer} x {unit:.3f}")
    elements = [(s, _six_columns(counts[s])) for s in ("C", "H", "O", "N")]
    mw_text = f"{formula_weight(elements, weights):.5f}"
    h *= float(mw_text) / 100.0  # the enthalpy per kilogram of the written formula
    mix = ", ".join(f"{m} {100 * w:g}" for m, w in PBAN_MASS)
    report = (f"PBAN: 298.150 K, {h:.3f} J/mol per 100 g (mass %: {mix}) = " + " + ".join(parts)
              + f" [units: gas (database) - dHvap + dHp]")
    return Reactant("PBAN", T0, elements, 1, mw_text, h, "PBAN per 100 g of terpolymer, derived (tools/)", report)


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
        cryogen(phases, weights, "N2O(L)", "N2O", "N2O", [("N", 2.0), ("O", 1.0)]),
        saturated_liquid(phases, weights, "N2O(L)298", "N2O", "N2O", [("N", 2.0), ("O", 1.0)], T0),
        cryogen(phases, weights, "NH3(L)", "NH3 Anharmonic", "NH3", [("N", 1.0), ("H", 3.0)]),
        cryogen(phases, weights, "C3H8(L)", "C3H8", "C3H8", [("C", 3.0), ("H", 8.0)]),
        cryogen(phases, weights, "F2(L)", "F2 REF ELEMENT", "F2", [("F", 2.0)]),
        handbook_liquid(weights, "HNO3(L)", "dHf HNO3(l)", [("H", 1.0), ("N", 1.0), ("O", 3.0)]),
        handbook_liquid(weights, "CH3NO2(L)", "dHf CH3NO2(l)", [("C", 1.0), ("H", 3.0), ("N", 1.0), ("O", 2.0)]),
        handbook_liquid(weights, "NH4N(NO2)2(cr)", "dHf ADN(cr)", [("N", 4.0), ("H", 4.0), ("O", 4.0)], "solid"),
        handbook_liquid(weights, "KClO4(cr)", "dHf KClO4(cr)", [("K", 1.0), ("CL", 1.0), ("O", 4.0)], "solid"),
        handbook_liquid(weights, "AlH3(cr)", "dHf AlH3(cr)", [("AL", 1.0), ("H", 3.0)], "solid"),
        handbook_liquid(weights, "LiH(cr)", "dHf LiH(cr)", [("LI", 1.0), ("H", 1.0)], "solid"),
        handbook_liquid(weights, "Paraffin", "dHf C32H66(cr)", [("C", 32.0), ("H", 66.0)], "solid"),
        polyethylene(weights),
        gap(weights),
        ctpb(phases, weights),
        pban(phases, weights),
        nitrocellulose(weights),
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
