"""Chapman-Jouguet points: the engine against the Cantera reference of the tests (the
minimum wave speed on the equilibrium Hugoniot), in the same process, on the same
species data (the tests' standard library and ethylene).

    python bench/bench_detonation.py [--repeat N]

Prints per case the wall time per CJ point of each, and the number of equilibrium solves
per point: for the engine the assigned-enthalpy guess and one assigned-state solve per
Newton pass (counted from its iteration trace), for the reference every (T, P)
equilibrium its search makes. Not a test: the times depend on the machine.
"""

import argparse
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "tests"))

import py_vorel  # noqa: E402
from support import run_case  # noqa: E402
from support import wave_reference as wr  # noqa: E402
from problems.test_deton import reference_case, write_library  # noqa: E402

sys.path.insert(0, HERE)
import cantera_user  # noqa: E402

CASES = {
    "H2/O2 O/F=8": ("H2", "O2", 8.0),
    "H2/air O/F=34.3": ("H2", "Air", 34.3),
    "CH4/O2 O/F=4": ("CH4", "O2", 4.0),
    "C2H4/air O/F=14.8": ("C2H4", "Air", 14.8),
}
STATES = [(298.15, 1.0), (500.0, 10.0)]


def lines(fuel, oxidant, ratio, t1, p1, debug=False):
    return [f"prob det t,k={t1} p,bar={p1} o/f={ratio}" + (" dbg" if debug else ""),
            f"reac fuel {fuel} wt%=100 t,k=298.15 oxid {oxidant} wt%=100 t,k=298.15",
            "outp siunit short", "end"]


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=20, help="runs per point")
    args = parser.parse_args(argv)
    print(f"{'case':20s} {'T1,K':>7s} {'P1,bar':>6s} {'engine ms':>10s} {'solves':>6s} "
          f"{'reference ms':>13s} {'solves':>6s} {'user ms':>8s} {'solves':>6s} {'user/engine':>11s}")
    with tempfile.TemporaryDirectory() as work:
        write_library(work)
        for name, (fuel, oxidant, ratio) in CASES.items():
            for t1, p1 in STATES:
                # Engine: the passes from the debug trace of one run, then the timed runs
                # (no report file; each run also reads the input and selects the species).
                report = run_case(work, lines(fuel, oxidant, ratio, t1, p1, debug=True), read_data=1)
                engine_solves = 1 + sum(1 for line in report if line.startswith(" ITER ="))
                run_case(work, lines(fuel, oxidant, ratio, t1, p1), make_out_files=0, read_data=1)
                start = time.perf_counter()
                for _ in range(args.repeat):
                    py_vorel.py_vorel(work + "/", "case.inp", 0, 1)
                engine_ms = 1e3 * (time.perf_counter() - start) / args.repeat

                case = reference_case(fuel, oxidant, ratio)
                calls = [0]
                solve = case.equilibrium

                def counted(*a, **k):
                    calls[0] += 1
                    return solve(*a, **k)

                case.equilibrium = counted
                repeat = max(1, args.repeat // 10)
                start = time.perf_counter()
                for _ in range(repeat):
                    case.chapman_jouguet(t1, p1)
                reference_ms = 1e3 * (time.perf_counter() - start) / repeat
                user_ms, user_solves = user_point(case, t1, p1, float(py_vorel.rockt.sonvel[0]), repeat)
                print(f"{name:20s} {t1:7.2f} {p1:6.1f} {engine_ms:10.3f} {engine_solves:6d} "
                      f"{reference_ms:13.1f} {calls[0] // repeat:6d} {user_ms:8.2f} {user_solves:6d} "
                      f"{user_ms / engine_ms:11.1f}")


def user_point(case, t1, p1, velocity, repeat):
    """ms per CJ point of the user's Newton iteration, and its equilibria per point."""
    s1 = case.gas1(t1, p1)
    x = {}
    for s, n in case.atoms.items():
        x[next(e.name.lstrip("*") for e in case.products
               if len(e.formula) == 1 and e.formula[0][0].upper() == s and e.formula[0][1] == 1.0)] = n
    counted = cantera_user.Counted(case.burned)
    got = cantera_user.chapman_jouguet(counted, x, s1)
    assert abs(got["vel"] - velocity) <= 1e-3 * velocity, "the user's CJ point and the engine's agree"
    counted.calls = 0
    start = time.perf_counter()
    for _ in range(repeat):
        cantera_user.chapman_jouguet(counted, x, s1)
    return 1e3 * (time.perf_counter() - start) / repeat, counted.calls // repeat


if __name__ == "__main__":
    main()
