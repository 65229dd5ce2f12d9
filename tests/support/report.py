"""Shared pieces of the report tests: runs on the standard species library, and a Cantera
gas holding exactly the engine's H/O gas data, as an independent solver."""

import os

import cantera as ct

from . import run_case
from . import thermo_lib_writer as lib

RR = 8314.51
H_O_GASES = ["H", "H2", "O", "O2", "OH", "H2O"]


def run_standard(directory, lines, **kwargs):
    """Runs the input lines on the standard species library; returns the report lines."""
    lib.write_standard(os.path.join(str(directory), "thermo.lib"))
    return run_case(directory, lines, read_data=1, **kwargs)


BUNDLED_TRANSPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "python", "vorel",
                                 "data", "trans.inp")


def write_bundled_transport(directory):
    """Compiles the bundled transport library text into directory/trans.lib (a run of
    its tran dataset alone)."""
    with open(BUNDLED_TRANSPORT) as f:
        text = f.read().split("\n")[:-1]
    run_case(directory, ["tran"] + text, myfile="trans_compile.inp", read_data=1, buffered=False)
    os.remove(os.path.join(str(directory), "trans_compile.inp"))
    os.remove(os.path.join(str(directory), "trans_compile.out"))


def h_o_gas():
    """The library's H/O gases as a Cantera ideal gas: the same two fits per species, the
    standard state at 1 bar, the library's atomic weights."""
    entries = {e.name: e for e in lib.standard_gases() if e.name in H_O_GASES}
    species = []
    for name in H_O_GASES:
        e = entries[name]
        low, high = (s[2:9] for s in e.sets[:2])
        composition = "{%s}" % ", ".join("%s: %r" % (sym.capitalize(), n) for sym, n in e.formula)
        species.append(
            "- name: %s\n  composition: %s\n  thermo:\n    model: NASA7\n    reference-pressure: 1 bar\n"
            "    temperature-ranges: [200.0, 1000.0, 6000.0]\n    data:\n    - %r\n    - %r\n"
            % (name, composition, list(low), list(high)))
    # The library's atomic weights (its molecular weights are made of them).
    elements = "elements:\n- symbol: H\n  atomic-weight: 1.00794\n- symbol: O\n  atomic-weight: 15.9994\n"
    yaml = (elements + "phases:\n- name: gas\n  thermo: ideal-gas\n  elements: [H, O]\n  species: all\n"
            "  state: {T: 300.0, P: 1 bar}\nspecies:\n" + "".join(species))
    return ct.Solution(yaml=yaml)


def equilibrium(gas, t, p_bar, moles):
    """Equilibrium at t and p of the given element moles (as species moles)."""
    gas.TPX = t, p_bar * 1e5, moles
    gas.equilibrate("TP")
    return gas


def sound_speed(gas):
    """The equilibrium sound speed: dP/drho at constant entropy, both sides equilibrated."""
    s, p = gas.s, gas.P
    x = gas.X
    rho = []
    for q in (1.0 - 1e-5, 1.0 + 1e-5):
        gas.SPX = s, p * q, x
        gas.equilibrate("SP")
        rho.append(gas.density)
    return (2e-5 * p / (rho[1] - rho[0])) ** 0.5
