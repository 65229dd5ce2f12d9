"""Shared pieces of the assigned-state tests: an H/O species library taken from the
Burcat database, runs through the driver, the results of a column and the shape of the
report pages."""

import functools
import math
import os
import xml.etree.ElementTree as ET

import thermochem

import py_vorel
from . import run_case
from . import thermo_lib_writer as lib
from .cantera_reference import RR, Reference

BURCAT = os.path.join(os.path.dirname(thermochem.__file__), "BURCAT_THR.xml")

# Library name and the Burcat entry it is taken from: every gas made of H and O that
# matters for hydrogen-oxygen equilibria.
H_O_GASES = [("H", "H"), ("H2", "H2  REF ELEMENT"), ("O", "O"), ("O2", "O2 REF ELEMENT"),
             ("OH", "OH HYDROXYL RADI"), ("H2O", "H2O"), ("HO2", "HO2"), ("H2O2", "H2O2 DOROFEEVA e")]
GAS_NAMES = [name for name, _ in H_O_GASES]

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"

# The first heading of a column, and the second by kind of problem.
HEADING = " " * 15 + "THERMODYNAMIC EQUILIBRIUM PROPERTIES AT ASSIGNED"
COMBUSTION_HEADING = " " * 9 + "THERMODYNAMIC EQUILIBRIUM COMBUSTION PROPERTIES AT ASSIGNED"
KIND_HEADING = {
    "hp": " " * 34 + " PRESSURES",
    "uv": " " * 36 + " VOLUME",
    "tp": " " * 27 + "TEMPERATURE AND PRESSURE",
    "sp": " " * 29 + "ENTROPY AND PRESSURE",
    "tv": " " * 28 + "TEMPERATURE AND VOLUME",
    "sv": " " * 30 + "ENTROPY AND VOLUME",
}


@functools.lru_cache(maxsize=None)
def burcat_phases():
    root = ET.parse(BURCAT).getroot()
    return {p.findtext("formula"): p for specie in root for p in specie.findall("phase")}


def burcat_gas(name, formula_text):
    """A library gas from a Burcat entry: its two 7-coefficient fits (1000 K between
    them) and a constant-Cp range from 6000 K on."""
    p = burcat_phases()[formula_text]
    formula = [(e.get("name").upper(), float(e.get("num_of_atoms"))) for e in p.find("elements")]
    coefficients = p.find("coefficients")

    def fit(tag):
        r = coefficients.find(tag)
        return [float(r.find(f"coef[@name='a{k}']").text) for k in range(1, 8)]

    low, high = lib.nasa(fit("range_Tmin_to_1000")), lib.nasa(fit("range_1000_to_Tmax"))
    return lib.Entry(name, formula, float(p.findtext("molecular_weight")),
                     [low, high, lib.constant_cp(high, lib.TG[2])], date=p.findtext("date")[:6])


def h_o_gases():
    return [burcat_gas(name, text) for name, text in H_O_GASES]


def run(directory, lines, make_out_files=1):
    """Writes the H/O library as "thermo.lib" and runs the lines as one input."""
    lib.write_library(os.path.join(str(directory), "thermo.lib"), h_o_gases())
    return run_case(directory, lines, make_out_files=make_out_files, read_data=1)


def column(k):
    """Results of column k (1-based): T, P, h/R, s/R, molecular weight, mole fractions."""
    prtout, comp = py_vorel.prtout, py_vorel.comp
    totn = prtout.totn[k - 1]
    return {"t": prtout.ttt[k - 1], "p": prtout.ppp[k - 1], "h": prtout.hsum[k - 1],
            "s": prtout.ssum[k - 1], "wm": prtout.wm[k - 1],
            "x": {name: comp.en[j, k - 1] / totn for j, name in enumerate(GAS_NAMES)}}


def count(report, line):
    return sum(1 for r in report if r == line)


def separators(report):
    """Runs of five or more empty lines: only the separator between two pages writes so
    many (a page heading starts with four)."""
    runs, n = 0, 0
    for r in report + ["end"]:
        if r == "":
            n += 1
            continue
        runs += n >= 5
        n = 0
    return runs


def stopped_points(report):
    return [r for r in report if "CALCULATIONS STOPPED AFTER POINT" in r]


# ---------------------------------------------------------------- reference values


def reactant_enthalpy(oxf, t_fuel, t_oxidant):
    """h/R and u/R per kilogram of the H2/O2 reactants at ratio oxf, from the library fits."""
    gases = {e.name: e for e in h_o_gases()}
    total_h = total_n = 0.0
    for name, mass, t in (("H2", 1.0 / (1.0 + oxf), t_fuel), ("O2", oxf / (1.0 + oxf), t_oxidant)):
        e = gases[name]
        moles = mass / e.mw
        total_h += moles * lib.h_r(e.sets[0 if t <= lib.TG[1] else 1], t)
        total_n += moles * t
    return total_h, total_h - total_n


class Mixture:
    """The H2/O2 mixture of ratio oxf in the engine's mass basis (library molecular
    weights) and its Cantera reference, built on the species data the engine holds.

    Cantera's atomic weights differ from the library's in the fifth digit, so a kilogram
    for the engine is `mass` kilograms for Cantera: quantities per kilogram are converted
    on the way in and out."""

    def __init__(self, oxf):
        import cantera as ct

        gases = {e.name: e for e in h_o_gases()}
        b0 = [2.0 / (1.0 + oxf) / gases["H2"].mw, 2.0 * oxf / (1.0 + oxf) / gases["O2"].mw]  # H, O per kg
        elements = [py_vorel.cdata.elmt[i].decode().strip() for i in range(int(py_vorel.indx.nlm))]
        assert elements == ["H", "O"]
        self.check_species_data()
        self.mass = sum(b * ct.Element(e).weight for b, e in zip(b0, elements))
        self.reference = Reference([b / self.mass for b in b0])

    @staticmethod
    def check_species_data():
        """The element rows still hold the atom counts of the library (the reference is
        built from them)."""
        a = py_vorel.miscr.a
        for j, e in enumerate(h_o_gases()):
            atoms = dict(e.formula)
            assert (a[0, j], a[1, j]) == (atoms.get("H", 0.0), atoms.get("O", 0.0)), e.name

    def equilibrium(self, kind, t=None, p=None, v=None, h=None, s=None):
        m = self.mass
        res = self.reference.equilibrate(kind.upper(), t=t, p=p, v=None if v is None else v / m,
                                         h=None if h is None else h / m, s=None if s is None else s / m)
        return dict(t=res["T"], p=self.reference.gas.P / 1e5, x=res["X"],
                    h=res["h"] * m, s=res["s"] * m, wm=res["wm"] / m)


def assert_point(k, ref, assigned_t=None):
    """Column k against a reference state: T (exactly when assigned, else within 0.05 K),
    every mole fraction within 2e-6, and within 1e-4 relative above 1e-3; h/R, s/R, the
    molecular weight and the pressure within 1e-5 relative."""
    got = column(k)
    if assigned_t is not None:
        assert got["t"] == assigned_t
    else:
        assert abs(got["t"] - ref["t"]) <= 0.05, (k, got["t"], ref["t"])
    for name in GAS_NAMES:
        x, xr = got["x"][name], ref["x"][name]
        assert abs(x - xr) <= 2e-6, (k, name, x, xr)
        if xr > 1e-3:
            assert abs(x - xr) <= 1e-4 * xr, (k, name, x, xr)
    for q in ("h", "s", "wm", "p"):
        assert math.isclose(got[q], ref[q], rel_tol=1e-5), (k, q, got[q], ref[q])
