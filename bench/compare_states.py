"""State blocks, reports and plot files of a fixed set of runs, saved by one build of the
engine and compared with another.

    python bench/compare_states.py save BEFORE.npz [--cases 200] [--seed 7]
    python bench/compare_states.py compare BEFORE.npz [--cases 200] [--seed 7]

The runs, all in one process (so that whatever the engine keeps from run to run is
exercised): every example input, with and without a report; an input of several different
cases after each other (other elements, an only list, an omit list, a condensed insertion,
ions); and a seeded random sweep of assigned-state cases (bench/sweep_random_cases.py
makes them), each a run of its own, a quarter of them with the report off. After every run
each member of every state block is recorded, with the report and plot file it wrote.
`compare` prints, per run, the members that differ: numbers beyond 1e-12 relative (and a
count of those not bitwise equal), texts and integers at all, reports and plot files by a
single byte. Not a test: it compares two builds, and the saved file belongs to one machine.
"""

import argparse
import glob
import os
import shutil
import sys
import tempfile

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench"))

import py_vorel  # noqa: E402
from vorel import cli  # noqa: E402

import sweep_random_cases as sweep  # noqa: E402

BLOCKS = ["cdata", "comp", "indx", "inpt", "misci", "miscl", "miscr", "prtout", "reactn", "rockt", "shocks",
          "therm", "trnp", "trpts"]

SEQUENCE = [
    "prob tp p,bar=1,10 t,k=2000,3000", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end",
    "prob hp p,bar=1 phi=0.8,1,1.2", "reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "end",
    "prob tp p,bar=1 t,k=3000", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
    "only H2 O2 H2O OH H O", "end",
    "prob hp p,bar=1 phi=1", "reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15",
    "omit CO2 NO2 *CN", "end",
    "prob hp p,bar=1 phi=1", "reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "end",
    "prob tp ions p,bar=0.1 t,k=6000", "reac oxid N2 wt%=76 t,k=298.15 oxid O2 wt%=24 t,k=298.15", "end",
    "prob hp p,bar=70", "reac oxid NH4ClO4(cr) wt%=68 t,k=298.15 fuel Al(cr) wt%=18 t,k=298.15",
    "     fuel HTPB wt%=14 t,k=298.15", "insert Al2O3(L)", "end",
    "prob tp p,bar=1 t,k=3000", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end",
]


def snapshot():
    out = {}
    for block in BLOCKS:
        b = getattr(py_vorel, block)
        for member in dir(b):
            if member.startswith("_"):
                continue
            value = getattr(b, member)
            if isinstance(value, np.ndarray):
                out[f"{block}.{member}"] = np.array(value, copy=True)
    return out


def read_bytes(path):
    if not os.path.exists(path):
        return np.frombuffer(b"", dtype=np.uint8)
    with open(path, "rb") as f:
        return np.frombuffer(f.read(), dtype=np.uint8).copy()


def runs(directory, cases, seed):
    """Yields (label, directory, input name, lines or None, make_out_files) for every run."""
    for path in sorted(glob.glob(os.path.join(ROOT, "examples", "*.inp"))):
        name = os.path.basename(path)
        shutil.copy(path, os.path.join(directory, name))
        for make in (1, 0):
            yield f"example {name} report={make}", name, None, make
    yield "sequence", "seq.inp", SEQUENCE, 1
    yield "sequence report=0", "seq.inp", SEQUENCE, 0
    worker = sweep.Worker.__new__(sweep.Worker)
    for c in sweep.make_cases(cases, seed):
        lines = worker.lines(c, c["kind"] if c["kind"] in ("tp", "hp") else "tp",
                             f"p,bar={c['p']!r} t,k={c['t']!r}" if c["kind"] != "hp" else f"p,bar={c['p']!r}")
        yield f"random {c['id']} {sweep.describe(c)}", "case.inp", ["outp plot t p"] + lines, 0 if c["id"] % 4 == 3 else 1


def collect(cases, seed):
    results = {}
    with tempfile.TemporaryDirectory() as work:
        cli.compile_library(work)
        open(os.path.join(work, "trans.lib"), "ab").close()
        for n, (label, name, lines, make) in enumerate(runs(work, cases, seed)):
            base = name.split(".")[0]
            for ext in (".out", ".plt"):
                if os.path.exists(os.path.join(work, base + ext)):
                    os.remove(os.path.join(work, base + ext))
            if lines is None:
                py_vorel.kio_comm.nlinesset[()] = 0
            else:
                with open(os.path.join(work, name), "w") as f:
                    f.write("\n".join(lines) + "\n")
                py_vorel.kio_comm.nlinesset[()] = 0
                for i, line in enumerate(lines, start=1):
                    py_vorel.setinpline(i, line)
            py_vorel.py_vorel(work + "/", name, make, 1)
            key = f"{n:04d}"
            results[f"{key}|label"] = np.array(label)
            for member, value in snapshot().items():
                if member == "cdata.pfile":  # holds the scratch directory's name
                    continue
                results[f"{key}|{member}"] = value
            results[f"{key}|report"] = read_bytes(os.path.join(work, base + ".out"))
            results[f"{key}|plot"] = read_bytes(os.path.join(work, base + ".plt"))
    return results


def differences(a, b):
    """(worst relative difference, count not bitwise equal, exact mismatch) of two values."""
    if a.shape != b.shape or a.dtype != b.dtype:
        return np.inf, a.size, True
    if a.dtype.kind == "f":
        same = (a == b) | (np.isnan(a) & np.isnan(b))
        unequal = int((~same).sum())
        if unequal == 0:
            return 0.0, 0, False
        with np.errstate(invalid="ignore", divide="ignore"):
            scale = np.maximum(np.abs(a), np.abs(b))
            rel = np.where(same, 0.0, np.abs(a - b) / np.where(scale > 0, scale, 1.0))
        return float(np.nanmax(rel)), unequal, False
    unequal = int((a != b).sum()) if a.shape else int(a != b)
    return 0.0, unequal, unequal > 0


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("mode", choices=["save", "compare"])
    parser.add_argument("file")
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--seed", type=int, default=7)
    args = parser.parse_args(argv)
    now = collect(args.cases, args.seed)
    if args.mode == "save":
        np.savez_compressed(args.file, **now)
        print(f"saved {sum(1 for k in now if k.endswith('|label'))} runs to {args.file}")
        return 0
    before = dict(np.load(args.file))
    labels = sorted(k for k in before if k.endswith("|label"))
    worst, not_bitwise, faults, compared = 0.0, 0, 0, 0
    for lk in labels:
        key = lk.split("|")[0]
        for k in sorted(x for x in before if x.startswith(key + "|") and x != lk):
            if k not in now:
                print(f"{before[lk]}: {k} missing")
                faults += 1
                continue
            rel, unequal, exact = differences(before[k], now[k])
            compared += 1
            not_bitwise += unequal
            worst = max(worst, rel)
            if exact or rel > 1e-12:
                faults += 1
                print(f"{before[lk]}: {k.split('|')[1]} differs ({unequal} entries, worst relative {rel:.3g})")
    print(f"{len(labels)} runs, {compared} members/files compared; {faults} differences beyond 1e-12 or exact; "
          f"{not_bitwise} numbers not bitwise equal, worst relative {worst:.3g}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
