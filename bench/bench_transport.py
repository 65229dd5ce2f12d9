"""Cost of transport properties on assigned-state points, on the bundled libraries.

    python bench/bench_transport.py [--repeat N]

Runs each case through the driver (no report file) with and without the transport
option and prints the wall time per point of both and the difference, which is the
transport selection of the case (readtr, once per run) and tranp at every point
(one pass over the case's records in "temp.dat", the mixing rules and, at equilibrium,
the two reaction systems). Not a test: the figures depend on the machine.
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
                           "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"],
    "CH4/air TP, 8 points (about 25 transport species)": [
        "prob tp p,bar=1,10 t,k=2000,2500,3000,3500 phi=1",
        "reac fuel CH4 moles=1 t,k=298.15 oxid Air moles=1 t,k=298.15"],
}


def per_point(work, lines, repeat):
    py_vorel.kio_comm.nlinesset = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line)
    points = 0
    start = time.perf_counter()
    for _ in range(repeat):
        py_vorel.py_vorel(work + "/", "case.inp", 0, 1)
        with open(os.path.join(work, "case.plt")) as f:
            points += sum(1 for _ in f)
    return (time.perf_counter() - start) / points


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=20, help="runs per case")
    args = parser.parse_args(argv)
    with tempfile.TemporaryDirectory() as work:
        cli.compile_library(work)
        open(os.path.join(work, "case.inp"), "w").close()
        for name, lines in CASES.items():
            # Batches of the two alternate, and the fastest batch of each counts: the
            # machine's other load makes single timings wander.
            plain = transport = float("inf")
            for _ in range(5):
                plain = min(plain, per_point(work, ["outp plot t siunit"] + lines + ["end"], args.repeat))
                transport = min(transport, per_point(work, ["outp plot t siunit transport"] + lines + ["end"],
                                                     args.repeat))
            print(f"{name:50s} {1e3 * plain:7.3f} ms per point, with transport {1e3 * transport:7.3f} ms "
                  f"(+{1e3 * (transport - plain):.3f} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
