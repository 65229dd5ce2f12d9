#!/usr/bin/env python3
"""Builds the bundled transport library text "trans.inp".

    python tools/build_trans_inp.py [--out DIR] [--quiet]

Writes DIR/trans.inp and DIR/trans_build_report.txt (DIR defaults to python/vorel/data)
and prints the report. The method is described in tools/transport_fits.md: the
Lennard-Jones, dipole and polarizability parameters of four species files of the Cantera
package, Cantera's pure-species viscosity and conductivity (with the species' heat
capacities from the bundled thermo.inp), fitted in the library's form
ln(value) = A ln T + B/T + C/T^2 + D per temperature range; binary interaction viscosities
from kinetic theory with the usual combining rules, fitted the same way.
"""

from __future__ import annotations

import argparse
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, os.pardir, "python", "vorel", "data")
THERMO_TEXT = os.path.join(DEFAULT_OUT, "thermo.inp")
LIBRARY_NAME = "trans.inp"
REPORT_NAME = "trans_build_report.txt"

# The species files, in the order a species is taken from (first file that has it).
# air.yaml comes first so that its species get the range up to 15000 K.
SOURCES = ("air.yaml", "h2o2.yaml", "gri30.yaml", "gri30_ion.yaml")
ION_FILE = "gri30_ion.yaml"  # only its ions and the electron are taken from it
RANGES = ((200.0, 1000.0), (1000.0, 5000.0))
AIR_RANGES = RANGES + ((5000.0, 15000.0),)
SAMPLES = 120           # temperatures per range for the fits
MINIMAX_PASSES = 60    # reweighting passes of a fit
FIT_GOAL = 0.5          # percent, reported when a fit misses it
# Cantera names whose species the species library names otherwise (formula order).
ENGINE_NAMES = {"AR": "Ar", "E": "e-", "HCO": "CHO", "HCO+": "CHO+", "NCO": "CNO", "NNH": "N2H",
                "HCCO": "C2HO", "CH2CO": "C2H2O"}

# Binary interactions: the pairs among these species.
PAIR_SPECIES = ("H2", "O2", "H2O", "OH", "H", "O", "N2", "NO", "CO", "CO2", "CH4", "Ar", "N", "HO2")

TG = (200.0, 1000.0, 6000.0, 20000.0)
RR = 8314.51
KB = 1.380649e-23        # J/K
VISCOSITY_MICROPOISE = 26.693  # sqrt(m k / pi) * 5/16, with M in g/mol, sigma in angstrom


# ------------------------------------------------------------ species heat capacities


def thermo_gases(path=THERMO_TEXT):
    """The gaseous products of the bundled species library: name -> (mw, elements,
    three nine-number sets for 200-1000, 1000-6000 and 6000-20000 K, the last one
    synthesized as the library compiler does when the data stop below 20000 K)."""
    lines = open(path).read().split("\n")
    gases = {}
    k = 1
    while k < len(lines):
        line = lines[k]
        name = line[:15].strip()
        if name.upper().startswith("END"):
            break
        b = lines[k + 1].ljust(80)
        nranges = int(b[0:2])
        phase = int(b[50:52] or 0)
        mw = float(b[52:65])
        elements = {}
        for e in range(5):
            sym = b[10 + 8 * e:12 + 8 * e].strip()
            if sym:
                elements[sym] = float(b[12 + 8 * e:18 + 8 * e])
        sets, thigh = [], 0.0
        k += 2
        for _ in range(nranges):
            c, d, e2 = lines[k].ljust(80), lines[k + 1].ljust(80), lines[k + 2].ljust(80)
            k += 3
            thigh = float(c[11:22])
            a = [float(d[16 * i:16 * i + 16] or 0) for i in range(5)]
            a += [float(e2[0:16] or 0), float(e2[16:32] or 0)]
            sets.append(a + [float(e2[48:64] or 0), float(e2[64:80] or 0)])
        if phase == 0 and nranges == 2:
            sets.append(_third_range(sets[1], thigh, elements))
            gases[name] = (mw, elements, sets)
    return gases


def _third_range(high, t, elements):
    atoms = sum(v for s, v in elements.items() if s != "E")
    limit = 2.5 if atoms <= 1.9 else (4.5 if atoms <= 2.1 else 3.0 * atoms - 1.75)
    lnt = math.log(t)
    c = h = s = 0.0
    for k in range(1, 8):
        a = high[k - 1]
        tk = t ** (k - 3)
        c += a * tk
        h += a * lnt / t if k == 2 else a * tk / (k - 2)
        s += a * lnt if k == 3 else a * tk / (k - 3)
    a1 = (c - limit) / (t - 1.0e6)
    a0 = c - a1 * t
    out = [0.0] * 9
    out[2], out[3] = a0, a1
    out[7] = (h - a0 - a1 * t / 2.0) * t + high[7]
    out[8] = high[8] - a0 * lnt + s - a1 * t
    return out


# ------------------------------------------------------------ Cantera's pure species


def transport_parameters():
    """engine name -> (Cantera species, file) for every species of the four files, from
    the first file that has it."""
    import cantera as ct

    taken = {}
    for f in SOURCES:
        for sp in ct.Species.list_from_file(f):
            if f == ION_FILE and sp.charge == 0:
                continue
            taken.setdefault(ENGINE_NAMES.get(sp.name, sp.name), (sp, f))
    return taken


def cantera_gas(entries):
    """An ideal gas of the given (engine name, cantera species, (mw, elements, sets))
    with only the transport parameters of the files and the engine's heat capacities."""
    import cantera as ct

    species = []
    for name, sp, (mw, elements, sets) in entries:
        comp = {("E" if s == "E" else s[0] + s[1:].lower()): v for s, v in elements.items()}
        if name == "e-":
            comp = {"E": 1.0}
        tr = sp.transport
        new = ct.Species(name, comp, charge=sp.charge)
        new.thermo = ct.Nasa9PolyMultiTempRegion(TG[0], TG[-1], 1e5,
                                                 np.hstack([[3], [TG[0], TG[1]], sets[0], [TG[1], TG[2]], sets[1],
                                                            [TG[2], TG[3]], sets[2]]))
        new.transport = ct.GasTransportData(geometry=tr.geometry, diameter=tr.diameter,
                                            well_depth=tr.well_depth, dipole=tr.dipole,
                                            polarizability=tr.polarizability)
        species.append(new)
    gas = ct.Solution(thermo="ideal-gas", species=species, transport_model="mixture-averaged")
    return gas


def pure_values(gas, k, t):
    """Viscosity (micropoise) and conductivity (microwatt/(cm K)) of pure species k."""
    x = np.zeros(gas.n_species)
    x[k] = 1.0
    gas.TPX = t, 1e5, x
    return gas.viscosity * 1e7, gas.thermal_conductivity * 1e4


# ------------------------------------------------------------ binary interactions

# The reduced collision integral Omega(2,2)* of the Lennard-Jones potential, by its usual
# eight-parameter correlation in T* = kT/epsilon.
def omega22(tstar):
    return (1.16145 * tstar ** -0.14874 + 0.52487 * math.exp(-0.77320 * tstar)
            + 2.16178 * math.exp(-2.43787 * tstar))


def interaction_viscosity(a, b, t):
    """eta_ij (micropoise) of a pair: sigma_ij = (sigma_i + sigma_j)/2 and
    epsilon_ij = sqrt(epsilon_i epsilon_j), reduced mass 2 W_i W_j / (W_i + W_j)."""
    (wa, sa, ea), (wb, sb, eb) = a, b
    sigma = 0.5 * (sa + sb)
    eps = math.sqrt(ea * eb)
    mu2 = 2.0 * wa * wb / (wa + wb)
    return VISCOSITY_MICROPOISE * math.sqrt(mu2 * t) / (sigma * sigma * omega22(t / eps))


# ------------------------------------------------------------ fits and text


def fit(ts, values):
    """A, B, C, D of ln v = A ln T + B/T + C/T^2 + D, close to the least largest error
    (least squares reweighted towards the worst samples); with the largest relative error
    over the samples, in percent."""
    ts = np.asarray(ts)
    m = np.column_stack([np.log(ts), 1.0 / ts, 1.0 / ts ** 2, np.ones_like(ts)])
    y = np.log(values)
    scale = np.array([1.0, 1e3, 1e6, 1.0])
    ms = m * (1.0 / scale)
    w = np.ones_like(ts)
    best, best_err = None, math.inf
    for _ in range(MINIMAX_PASSES):
        sw = np.sqrt(w)
        c, *_ = np.linalg.lstsq(ms * sw[:, None], y * sw, rcond=None)
        r = np.abs(ms @ c - y)
        if r.max() < best_err:
            best, best_err = c, r.max()
        w = w * (r + 1e-300)
        w = w / w.sum()
    c = best / scale
    c = [float(f"{v:.8E}") for v in c]  # the digits the text keeps
    back = np.exp(m @ np.array(c))
    return c, float(np.max(np.abs(back / values - 1.0)) * 100.0)


def sample(lo, hi):
    return np.geomspace(lo, hi, SAMPLES)


def coefficient_line(kind, lo, hi, c):
    return f" {kind}{lo:9.2f}{hi:9.2f}" + "".join(f"{v:15.8E}" for v in c)


def entry_text(first, second, vis, con):
    head = f"{first:<16s}{second:<16s}  V{len(vis)}C{len(con)}"
    return [head] + [coefficient_line("V", *r) for r in vis] + [coefficient_line("C", *r) for r in con]


def build(out_dir, quiet=False):
    import cantera as ct

    gases = thermo_gases()
    taken = transport_parameters()
    report = ["Build report of trans.inp", "",
              f"Parameters: Cantera {ct.__version__}, files " + ", ".join(SOURCES) + f" (of {ION_FILE} only its"
              " charged species)", "",
              "Pure species: viscosity (V) and conductivity (C) fits, largest error over each range in percent",
              ""]
    entries, kept, left = [], [], []
    for name, (sp, f) in taken.items():
        if name not in gases:
            left.append(f"  {name:<16s} from {f}: no gaseous product of that name in thermo.inp")
            continue
        entries.append((name, sp, gases[name], f))
    gas = cantera_gas([(n, sp, g) for n, sp, g, _ in entries])
    lines = []
    errors_all = []
    for k, (name, sp, g, f) in enumerate(entries):
        ranges = AIR_RANGES if f == "air.yaml" else RANGES
        vis, con, errs, worst = [], [], [], []
        for lo, hi in ranges:
            ts = sample(lo, hi)
            try:
                v = np.array([pure_values(gas, k, t) for t in ts])
            except Exception as exc:  # a species Cantera cannot evaluate
                vis = None
                left.append(f"  {name:<16s} from {f}: Cantera gives no pure-species values ({exc})")
                break
            cv, ev = fit(ts, v[:, 0])
            cc, ec = fit(ts, v[:, 1])
            vis.append((lo, hi, cv))
            con.append((lo, hi, cc))
            errs.append(f"{lo:.0f}-{hi:.0f} K V {ev:.3f} C {ec:.3f}")
            worst += [ev, ec]
            errors_all += [ev, ec]
        if vis is None:
            continue
        lines += entry_text(name, "", vis, con)
        flag = "" if max(worst) < FIT_GOAL else f"  (above the {FIT_GOAL} % goal)"
        kept.append(f"  {name:<16s} from {f}: " + "; ".join(errs) + flag)
    report += kept
    report += ["", f"Largest pure-species fit error: {max(errors_all):.3f} %", "",
               "Binary interaction viscosities (kinetic theory, combining rules; viscosity only: the engine",
               "reads a pair's conductivity fit as the conductivity of the pair's second species)", ""]

    params = {n: (g[0], sp.transport.diameter * 1e10, sp.transport.well_depth / KB) for n, sp, g, _ in entries}
    air = {n for n, _, _, f in entries if f == "air.yaml"}
    present = [s for s in PAIR_SPECIES if s in params]
    for s in PAIR_SPECIES:
        if s not in params:
            left.append(f"  pairs of {s}: the species has no pure entry")
    npairs = 0
    for i, a in enumerate(present):
        for b in present[i + 1:]:
            ranges = AIR_RANGES if a in air and b in air else RANGES
            vis, errs = [], []
            for lo, hi in ranges:
                ts = sample(lo, hi)
                v = np.array([interaction_viscosity(params[a], params[b], t) for t in ts])
                c, e = fit(ts, v)
                vis.append((lo, hi, c))
                errs.append(f"{lo:.0f}-{hi:.0f} K V {e:.3f}")
            lines += entry_text(a, b, vis, [])
            report.append(f"  {a:<8s} {b:<8s} " + "; ".join(errs))
            npairs += 1
    lines.append("end")
    report += ["", f"{len(kept)} pure species and {npairs} binary interactions written.", "",
               "Left out:"] + (left or ["  none"])
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, LIBRARY_NAME), "w") as fh:
        fh.write("\n".join(lines) + "\n")
    with open(os.path.join(out_dir, REPORT_NAME), "w") as fh:
        fh.write("\n".join(report) + "\n")
    if not quiet:
        print("\n".join(report))


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--quiet", action="store_true")
    args = ap.parse_args(argv)
    build(args.out, args.quiet)


if __name__ == "__main__":
    sys.exit(main())
