"""Speed-up of vorel.sweep on local processes: the same 2,000-point HP sweep (methane
and air, 50 equivalence ratios times 40 pressures) serially and on 2..N processes.

    python bench/bench_sweep.py [--processes N] [--points-per-side 50 40]

Prints the wall time of each configuration, the speed-up over the serial sweep and the
speed-up per process. The parallel times include starting the workers (each imports the
package and compiles its own library once). Not a test: the figures depend on the machine
and on what else runs on it.
"""

import argparse
import os
import sys
import time

import numpy as np

import vorel
from vorel import Reactant

METHANE_AIR = [Reactant("CH4"), Reactant("Air", role="oxid")]


def grid(ratios, pressures):
    return {"phi": list(np.round(np.linspace(0.5, 2.0, ratios), 6)),
            "p": list(np.round(np.geomspace(0.1, 200.0, pressures), 6))}


def timed(g, processes):
    start = time.perf_counter()
    table = vorel.sweep(vorel.equilibrium, g, processes=processes, progress=False,
                        reactants=METHANE_AIR, problem="hp")
    return time.perf_counter() - start, table


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--processes", type=int, default=os.cpu_count() or 1, help="largest process count")
    parser.add_argument("--points-per-side", type=int, nargs=2, default=(50, 40), metavar=("RATIOS", "PRESSURES"))
    args = parser.parse_args(argv)
    g = grid(*args.points_per_side)
    n = len(g["phi"]) * len(g["p"])
    vorel.equilibrium(METHANE_AIR, "hp", p=1, phi=1)  # this process's library, compiled once
    serial, reference = timed(g, 1)
    print(f"{n} points, {os.cpu_count()} cores reported by the system")
    print(f"  serial      {serial:8.2f} s  {1e3 * serial / n:6.2f} ms/point  "
          f"({(reference['status'] == 'converged').sum()} converged)")
    for processes in range(2, args.processes + 1):
        elapsed, table = timed(g, processes)
        same = table.equals(reference)
        speedup = serial / elapsed
        print(f"  {processes} processes {elapsed:8.2f} s  speed-up {speedup:5.2f}  per process {speedup / processes:5.2f}"
              f"  same table: {same}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
