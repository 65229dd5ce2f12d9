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
RANGES = ((200.0, 1000.0), (1000.0, 5000.0))   # of the binary interactions
AIR_RANGES = RANGES + ((5000.0, 15000.0),)
SAMPLES = 120           # temperatures per range for the fits of the binary interactions
MINIMAX_PASSES = 60     # reweighting passes of a fit
SEARCH_PASSES = 12      # of the fits that compare ends
FIT_GOAL = 0.5          # percent, reported when a fit misses it
FIT_TARGET = 0.48       # percent, what a range is fitted to: the goal holds between samples too
# The pure species are fitted from 200 K to 5000 K, and the species of air.yaml to
# 15000 K, in at most three ranges with ends from this grid.
LOWEST = 200.0
TOP, AIR_TOP = 5000.0, 15000.0
ENDS = tuple(sorted({float(f"{t:.4g}") for t in np.geomspace(LOWEST, AIR_TOP, 97)[1:-1]} | {1000.0, 6000.0}))
MODEL_SAMPLES = 600     # temperatures of the model values, evenly in ln T, 200-15000 K
# Cantera fits each species' values over its phase's temperature range before it mixes
# them; the model values come from phases over these windows (the species library's
# ranges), wide enough for its fits of the collision integrals and narrow enough for
# its fits of the values (over 200-20000 K at once they are 4 % off at 300 K).
WINDOWS = (200.0, 1000.0, 6000.0, 20000.0)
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


def cantera_gas(entries, lo, hi):
    """An ideal gas of the given (engine name, cantera species, (mw, elements, sets)) with
    every transport parameter of the files and the engine's heat capacities, its
    temperature range lo..hi."""
    import cantera as ct

    species = []
    for name, sp, (mw, elements, sets) in entries:
        comp = {("E" if s == "E" else s[0] + s[1:].lower()): v for s, v in elements.items()}
        if name == "e-":
            comp = {"E": 1.0}
        new = ct.Species(name, comp, charge=sp.charge)
        regions = []
        for r in range(3):
            a, b = max(lo, TG[r]), min(hi, TG[r + 1])
            if a < b:
                regions.append(np.hstack([[a, b], sets[r]]))
        new.thermo = ct.Nasa9PolyMultiTempRegion(lo, hi, 1e5, np.hstack([[len(regions)]] + regions))
        new.transport = sp.transport
        species.append(new)
    return ct.Solution(thermo="ideal-gas", species=species, transport_model="mixture-averaged")


def pure_values(gas, k, t):
    """Viscosity (micropoise) and conductivity (microwatt/(cm K)) of pure species k."""
    x = np.zeros(gas.n_species)
    x[k] = 1.0
    gas.TPX = t, 1e5, x
    return gas.viscosity * 1e7, gas.thermal_conductivity * 1e4


def species_top(entry, source):
    """The top of a species' fits: 15000 K for a species of air.yaml whose values Cantera
    can give over 6000-20000 K on their own, 5000 K otherwise."""
    import cantera as ct

    if source != "air.yaml":
        return TOP
    try:
        cantera_gas([entry], WINDOWS[-2], WINDOWS[-1])
    except ct.CanteraError:
        return TOP
    return AIR_TOP


def model_values(entry, ts):
    """A species' viscosity and conductivity at the temperatures ts (an array (T, 2)),
    each from the window of WINDOWS that holds it (a temperature on a boundary from the
    window below). Where Cantera cannot fit the collision integrals over a window (too
    few of its tabulated reduced temperatures fall in it), the window is joined to the
    one below."""
    import cantera as ct

    out = np.empty((len(ts), 2))
    for w in range(len(WINDOWS) - 1):
        lo, hi = WINDOWS[w], WINDOWS[w + 1]
        inside = [n for n, t in enumerate(ts) if (lo < t or w == 0) and t <= hi]
        if not inside:
            continue
        for start in range(w, -1, -1):
            try:
                gas = cantera_gas([entry], WINDOWS[start], hi)
                break
            except ct.CanteraError:
                if start == 0:
                    raise
        for n in inside:
            out[n] = pure_values(gas, 0, ts[n])
    return out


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


def fit(ts, values, passes=MINIMAX_PASSES):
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
    for _ in range(passes):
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


def fitted_ranges(ts, values, top):
    """Fits from LOWEST to top in at most three ranges: each range from the bottom up as
    wide as the goal allows (ends from ENDS, the last one at top); where that misses the
    goal, the two inner ends of ENDS whose worst fit is least. [(lo, hi, coefficients)]
    and the largest error of each, in percent."""
    def fitted(lo, hi, passes=MINIMAX_PASSES):
        inside = (ts >= lo * (1.0 - 1e-12)) & (ts <= hi * (1.0 + 1e-12))
        c, e = fit(ts[inside], values[inside], passes)
        return (lo, hi, c), e

    pieces, lo = [], LOWEST
    while lo < top:
        ends = [top] if len(pieces) == 2 else [top] + [e for e in reversed(ENDS) if lo < e < top]
        for n, hi in enumerate(ends):
            piece = fitted(lo, hi)
            if piece[1] < FIT_TARGET or n == len(ends) - 1:
                break
        pieces.append(piece)
        lo = hi
    if max(e for _, e in pieces) >= FIT_TARGET:
        inner = [e for e in sorted(set(ENDS[::2]) | set(WINDOWS)) if LOWEST * 1.2 < e < top / 1.2]
        pairs = [(a, b) for i, a in enumerate(inner) for b in inner[i + 1:] if b > a * 1.2]
        def worst(pair):
            a, b = pair
            return max(fitted(x, y, SEARCH_PASSES)[1] for x, y in ((LOWEST, a), (a, b), (b, top)))
        a, b = min(pairs, key=worst)
        best = [fitted(x, y) for x, y in ((LOWEST, a), (a, b), (b, top))]
        if max(e for _, e in best) < max(e for _, e in pieces):
            pieces = best
    return [p for p, _ in pieces], [e for _, e in pieces]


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
              "Pure species: viscosity (V) and conductivity (C) fits against Cantera's values with every",
              "parameter of the files, each species' worst error and the largest error of each range, in percent",
              ""]
    entries, kept, left = [], [], []
    for name, (sp, f) in taken.items():
        if name not in gases:
            left.append(f"  {name:<16s} from {f}: no gaseous product of that name in thermo.inp")
            continue
        entries.append((name, sp, gases[name], f))
    ts = np.array([float(f"{t:.6g}") for t in np.geomspace(LOWEST, AIR_TOP, MODEL_SAMPLES)])
    lines = []
    errors_all = []
    for name, sp, g, f in entries:
        try:
            top = species_top((name, sp, g), f)
            within = ts[ts <= top * (1.0 + 1e-12)]
            values = model_values((name, sp, g), within)
        except Exception as exc:  # a species Cantera cannot evaluate
            left.append(f"  {name:<16s} from {f}: Cantera gives no pure-species values ({exc})")
            continue
        vis, ev = fitted_ranges(within, values[:, 0], top)
        con, ec = fitted_ranges(within, values[:, 1], top)
        worst = ev + ec
        errors_all += worst
        lines += entry_text(name, "", vis, con)
        flag = "" if max(worst) < FIT_GOAL else f"  (above the {FIT_GOAL} % goal)"
        said = [f"{kind} " + ", ".join(f"{lo:.0f}-{hi:.0f} K {e:.3f}" for (lo, hi, _), e in zip(fits, errs))
                for kind, fits, errs in (("V", vis, ev), ("C", con, ec))]
        kept.append(f"  {name:<16s} from {f}: worst {max(worst):.3f} %; " + "; ".join(said) + flag)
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
