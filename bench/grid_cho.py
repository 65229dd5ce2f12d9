"""The C/H/O grid through the command: every composition of C(gr), H2 and O2 in steps of
0.005 by moles (all three present: 19,701 compositions), at assigned temperature and
1 bar, run as `vorel run` runs a case (python/vorel/cli.py, with its recovery), and a
random sample compared with Cantera on exactly the species data the engine selected.

    python bench/grid_cho.py [--t 600 923] [--sample 500] [--seed 1] [--chunk 200]

The compositions go in input files of --chunk cases each; the command's run of each file
recovers the cases whose point fails. Printed per temperature: compositions, converged in
the user's run, recovered (with what was inserted), converged in all, the failures with
their inputs, and for the sample the largest differences from Cantera: every gas mole
fraction within 2e-6 absolute and 1e-4 relative above 1e-3, the condensed moles per kg
likewise (the tolerances of the equilibrium tests).
"""

import argparse
import os
import random
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "bench"))

STEPS = 200  # 0.005 by moles


def compositions():
    """(C, H2, O2) moles, each a positive multiple of 0.005, summing to 1."""
    return [(i / STEPS, j / STEPS, (STEPS - i - j) / STEPS)
            for i in range(1, STEPS) for j in range(1, STEPS - i)]


def case_lines(t, c):
    return [f"prob tp p,bar=1 t,k={t:g}",
            f"reac name C(gr) moles={c[0]:.3f} name H2 moles={c[1]:.3f} name O2 moles={c[2]:.3f}",
            "outp short", "end"]


def run_grid(directory, t, comps, chunk):
    """Runs the compositions through the command in files of chunk cases; returns
    {index: (converged in the run, recovered with, input lines of the converged point)}."""
    from vorel import cli

    out = {}
    for start in range(0, len(comps), chunk):
        part = comps[start:start + chunk]
        name = os.path.join(directory, f"grid{t:g}_{start // chunk}.inp")
        with open(name, "w") as f:
            f.write("\n".join(line for c in part for line in case_lines(t, c)) + "\n")
        result = cli.run(name)
        record = result["outcome"]
        accounts = {a["case"]: a for a in result["recoveries"]}
        for k, case in enumerate(record["cases"], start=1):
            ok = bool(case["points"]) and all(p["status"] == "converged" for p in case["points"])
            a = accounts.get(k)
            lines = case_lines(t, part[k - 1])
            if not ok and a and a["recovered"]:
                with open(a["report"][:-4] + ".inp") as f:
                    lines = f.read().splitlines()
                out[start + k - 1] = (False, a["inserted"], lines)
            else:
                out[start + k - 1] = (ok, None, lines if ok else None)
        for path in (name, name[:-4] + ".out"):
            if os.path.exists(path):
                os.remove(path)
    return out


def compare(directory, t, c, lines, formulas):
    """The engine's point (run again from lines) against Cantera; returns the largest
    excess over the tolerances (<= 0 agrees) and the worst quantity."""
    import cantera as ct
    import py_vorel
    from support import cantera_reference as cr
    from vorel import cli

    path = os.path.join(directory, "sample.inp")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    record = cli.run_engine(directory, "sample.inp")
    assert record["cases"][0]["points"][0]["status"] == "converged"
    eng = cr.engine_result()
    ix = py_vorel.indx
    nlm, ngc = int(ix.nlm[()]), int(ix.ngc[()])
    elements = [py_vorel.cdata.elmt[i].tobytes().decode().strip() for i in range(nlm)]
    for j in range(1, ngc + 1):  # the element rows as atom counts again
        formula = formulas[py_vorel.cdata.prod[j].tobytes().decode("latin-1").rstrip()]
        for i, e in enumerate(elements):
            py_vorel.miscr.a[i, j - 1] = formula.get(e.upper(), 0.0)
    atoms = {"C": c[0], "H": 2 * c[1], "O": 2 * c[2]}
    mass = sum(atoms[e.upper()] * ct.Element(e.capitalize()).weight for e in elements)
    try:
        ref = cr.Reference([atoms[e.upper()] / mass for e in elements]).equilibrate("TP", t=t, p=1.0)
    except Exception as exc:  # Cantera does not solve every point: said, not compared
        return None, f"Cantera: {type(exc).__name__}: {exc}"[:200]
    worst, what = -1.0, ""
    pairs = [("x " + n, eng["X"].get(n, 0.0), x) for n, x in ref["X"].items()]
    # condensed moles per kg: the engine's in its own kilogram, Cantera's in its own
    scale = mass / sum(atoms[e.upper()] * float(py_vorel.miscr.atwt[i]) for i, e in enumerate(elements))
    pairs += [("n " + n, eng["condensed"].get(n, 0.0), m / scale) for n, m in ref["condensed"].items()]
    for label, a, b in pairs:
        excess = abs(a - b) - (max(2e-6, 1e-4 * abs(b)) if abs(b) > 1e-3 else 2e-6)
        if excess > worst:
            worst, what = excess, f"{label}: {a:.9g} vs {b:.9g}"
    return worst, what


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--t", type=float, nargs="+", default=[600.0, 923.0])
    ap.add_argument("--sample", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--chunk", type=int, default=200)
    a = ap.parse_args()
    from sweep_random_cases import library_formulas
    from vorel import cli

    directory = tempfile.mkdtemp(prefix="vorel-grid-")
    cli.compile_library(directory)
    formulas = library_formulas(os.path.join(directory, "thermo.lib"))
    comps = compositions()
    failed_any = False
    for t in a.t:
        started = time.monotonic()
        res = run_grid(directory, t, comps, a.chunk)
        direct = sum(1 for ok, _, _ in res.values() if ok)
        recovered = {k: v for k, v in res.items() if v[1] is not None}
        failed = [k for k, v in res.items() if not v[0] and v[1] is None]
        inserted = {}
        for _, ins, _ in recovered.values():
            key = " ".join(ins) or "(alone)"
            inserted[key] = inserted.get(key, 0) + 1
        print(f"T = {t:g} K, 1 bar: {len(comps)} compositions, {time.monotonic() - started:.0f} s")
        print(f"  converged in the run {direct}, recovered {len(recovered)} "
              f"({', '.join(f'insert {k}: {v}' for k, v in inserted.items()) or 'none'}), "
              f"converged in all {direct + len(recovered)}, failed {len(failed)}")
        for k in failed:
            print(f"  failed: C {comps[k][0]:.3f} H2 {comps[k][1]:.3f} O2 {comps[k][2]:.3f}")
        for k in sorted(recovered)[:40]:
            c = comps[k]
            print(f"  recovered: C {c[0]:.3f} H2 {c[1]:.3f} O2 {c[2]:.3f} with insert {' '.join(recovered[k][1])}")
        rng = random.Random(a.seed)
        ok_ids = [k for k, v in res.items() if v[2] is not None]
        sample = rng.sample(ok_ids, min(a.sample, len(ok_ids)))
        sample += [k for k in recovered if k not in sample]  # every recovered point is compared too
        worst = (-1.0, "", None)
        bad = 0
        unsolved = []
        for k in sample:
            w, what = compare(directory, t, comps[k], res[k][2], formulas)
            if w is None:
                unsolved.append((k, what))
                continue
            bad += w > 0
            if w > 0:
                print(f"  disagrees: C {comps[k][0]:.3f} H2 {comps[k][1]:.3f} O2 {comps[k][2]:.3f}: {what}")
            if w > worst[0]:
                worst = (w, what, k)
        c = comps[worst[2]] if worst[2] is not None else (0, 0, 0)
        for k, what in unsolved:
            print(f"  not solved by Cantera: C {comps[k][0]:.3f} H2 {comps[k][1]:.3f} O2 {comps[k][2]:.3f}: {what}")
        print(f"  Cantera: {len(sample) - len(unsolved)} points compared ({min(a.sample, len(ok_ids))} at random and the "
              f"recovered ones), {len(sample) - len(unsolved) - bad} agree; closest to the tolerance: {worst[1]} at C {c[0]:.3f} "
              f"H2 {c[1]:.3f} O2 {c[2]:.3f} (excess {worst[0]:.2e})")
        failed_any = failed_any or bool(failed) or bad > 0
    return 1 if failed_any else 0


if __name__ == "__main__":
    sys.exit(main())
