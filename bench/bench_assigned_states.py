"""Speed of assigned-state equilibria on the bundled species library.

    python bench/bench_assigned_states.py [--repeat N]

Runs a few cases through the driver (no report file) and prints the wall time per
converged point (counted from the plot rows, one per point) and per run, which includes
reading the input and selecting the species from "thermo.lib". The library is compiled
once into a scratch directory. Not a test: the figures depend on the machine.
"""

import argparse
import os
import sys
import tempfile
import time

import py_vorel
from vorel import cli

CASES = {
    "H2/O2 TP, 8 points": ["prob tp p,bar=1,10,100,1000 t,k=2000,3500",
                           "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"],
    "CH4/air HP, 8 ratios": ["prob hp p,bar=1 phi=0.6,0.8,0.9,1,1.1,1.2,1.5,2",
                             "reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "end"],
    "AP/Al/HTPB HP, 4 pressures": ["prob hp p,bar=10,30,70,200",
                                   "reac oxid NH4ClO4(cr) wt%=68 t,k=298.15 fuel Al(cr) wt%=18 t,k=298.15",
                                   "     fuel HTPB wt%=14 t,k=298.15", "end"],
}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=20, help="runs per case")
    args = parser.parse_args(argv)
    with tempfile.TemporaryDirectory() as work:
        cli.compile_library(work)
        open(os.path.join(work, "case.inp"), "w").close()
        for name, lines in CASES.items():
            py_vorel.kio_comm.nlinesset = 0
            for i, line in enumerate(["outp plot t"] + lines, start=1):
                py_vorel.setinpline(i, line)
            points = 0
            start = time.perf_counter()
            for _ in range(args.repeat):
                py_vorel.py_vorel(work + "/", "case.inp", 0, 1)
                with open(os.path.join(work, "case.plt")) as f:
                    points += sum(1 for _ in f)
            elapsed = time.perf_counter() - start
            print(f"{name:30s} {1e3 * elapsed / points:8.3f} ms per point, {1e3 * elapsed / args.repeat:8.2f} ms "
                  f"per run ({points} points)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
