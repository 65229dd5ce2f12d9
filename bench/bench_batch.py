"""What a Python user pays per point, against the engine's own cost and a plain Cantera loop.

    python bench/bench_batch.py [--repeat 50] [--million] [--sweep 100000] [--processes 4]

In one process (medians of --repeat timings; the machine is shared, so run it twice):

- the engine alone: a whole 8-point run through the driver (report off, the library
  settled), and one TP case of 1,326 points (51 temperatures times 26 pressures);
- the Python interface: vorel.equilibrium for one point (the call, and the call with its
  table), and for grids of points, DataFrame included (--million: a 1,000 x 1,000 grid);
- Cantera as a user writes the loop: a Solution built once on exactly the species the
  engine selected, `gas.equilibrate` per point from the reactants' composition (no
  condensed phase is present in these states);
- a LOX/LH2 rocket (chamber, throat, 3 pressure ratios, 1 subsonic and 2 supersonic area
  ratios) and H2/O2 Chapman-Jouguet points through the interface, against the user's
  loops of bench/cantera_user.py;
- vorel.sweep of --sweep points serially and on --processes processes (the median of three
  sweeps each, after a first that starts the workers);

Targets: 1,000,000 TP points through vorel.equilibrium at no more than 2x the engine's
own cost per point in a many-point run; one point no more than 10x the engine's one-point
run; H2/O2 TP at least 5x faster per point than the Cantera loop, CH4/air HP (282 gases)
at least 300x, the LOX/LH2 rocket at least 50x, CJ at least 100x; the sweep on 4
processes at least 3.4x its serial speed.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "bench"))

import cantera_user  # noqa: E402
import py_vorel  # noqa: E402
import vorel  # noqa: E402
from vorel import Reactant, cli  # noqa: E402
from vorel.problems import _wrap as wrap  # noqa: E402

H2O2 = [Reactant("H2"), Reactant("O2", role="oxid")]
H2O2_LINES = ["reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"]
AIR = {"O2": 23.2, "N2": 75.5, "Ar": 1.3}  # weight percent
CH4_AIR = [Reactant("CH4")] + [Reactant(name, role="oxid", amount=w) for name, w in AIR.items()]
CH4_AIR_LINES = ["reac fuel CH4 wt%=100 t,k=298.15",
                 "     " + " ".join(f"oxid {name} wt%={w} t,k=298.15" for name, w in AIR.items())]
MOLAR_MASS = {"H2": 2.01588, "O2": 31.9988, "CH4": 16.04246, "N2": 28.0134, "Ar": 39.948}
PHI_RATIO = 17.1118  # stoichiometric O/F of methane and this air, by weight


def median_time(f, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


class Engine:
    """Whole runs through the driver in a directory of their own, report off."""

    def __init__(self):
        self.work = tempfile.mkdtemp(prefix="vorel-bench-")
        cli.compile_library(self.work)
        open(os.path.join(self.work, "case.inp"), "w").close()

    def run(self, lines):
        py_vorel.kio_comm.nlinesset[()] = 0
        for i, line in enumerate(lines, start=1):
            py_vorel.setinpline(i, line)
        py_vorel.py_vorel(self.work + "/", "case.inp", 0, 1)

    def per_point(self, lines, points, repeat):
        self.run(lines)
        done = len(vorel.outcome()["cases"][0]["points"])
        assert done == points, f"the run computed {done} points, not {points}"
        return median_time(lambda: self.run(lines), repeat) / points


def reactant_moles(amounts):
    """Moles per kilogram of a mixture given by weight."""
    total = sum(amounts.values())
    return {name: w / total / MOLAR_MASS[name] for name, w in amounts.items()}


def cantera_loop(engine, lines, kind, states, composition, repeat):
    """Seconds per point of a user's loop: the Solution built once (not timed) on the
    species the engine selected for the case, then for every point the reactants' state
    and `equilibrate`."""
    from support import cantera_reference as cr

    engine.run(lines)
    gas, _ = cr.engine_phases()
    x = {k: v for k, v in composition.items() if k in gas.species_names}

    def loop():
        for t, p in states:
            gas.TPX = t, p * 1e5, x
            gas.equilibrate(kind)

    loop()
    return median_time(loop, max(3, repeat // 10)) / len(states)


def api_per_point(call, repeat):
    result = call()
    n = len(result.table)
    return median_time(lambda: call().table, repeat) / n, n


LOX_LH2 = [Reactant("H2(L)", temperature=20.271), Reactant("O2(L)", role="oxid", temperature=90.188)]


def rocket_and_cj(engine, row, repeat):
    """The rocket and CJ rows: the interface against the user's Cantera loops."""
    import cantera as ct
    from support import cantera_reference as cr

    engine.run(["prob rocket equilibrium p,bar=70 o/f=6 pi/p=10,100,1000 sub=1.5 sup=5,25",
                "reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188", "end"])
    gas, _ = cr.engine_phases()
    h0 = float(py_vorel.miscr.hsub0) * ct.gas_constant
    counted = cantera_user.Counted(gas)
    x0 = {"H2": 1 / MOLAR_MASS["H2"], "O2": 6 / MOLAR_MASS["O2"]}
    user = median_time(lambda: cantera_user.rocket(counted, h0, x0, 70e5, (10, 100, 1000), (5, 25)),
                       max(3, repeat // 5))

    def call():
        return vorel.rocket(LOX_LH2, pc=70, o_f=6, pi_p=[10, 100, 1000], sub=[1.5], sup=[5, 25]).table

    api = median_time(call, max(3, repeat // 5))
    row("vorel.rocket, LOX/LH2, 8 stations (one call)", api, user, "per rocket; Cantera: a user's loop")
    chambers = list(np.linspace(20, 200, 200))
    many = median_time(lambda: vorel.rocket(LOX_LH2, pc=chambers, o_f=6, pi_p=[10, 100, 1000], sub=[1.5],
                                            sup=[5, 25]).table, 3) / len(chambers)
    row("vorel.rocket, LOX/LH2, 200 chamber pressures in one call", many, user, "per rocket of 8 stations")

    engine.run(["prob det p,bar=1 t,k=298.15 o/f=8"] + H2O2_LINES + ["end"])
    burned, _ = cr.engine_phases()
    x1 = {"H2": 1 / MOLAR_MASS["H2"], "O2": 8 / MOLAR_MASS["O2"]}
    states = np.geomspace(0.2, 20, 200)
    counted = cantera_user.Counted(burned)

    def cj_loop():
        for p1 in states:
            burned.TPX = 298.15, p1 * 1e5, x1
            s1 = dict(T=298.15, P=p1 * 1e5, h=burned.enthalpy_mass, v=1 / burned.density)
            cantera_user.chapman_jouguet(counted, x1, s1)

    user_cj = median_time(cj_loop, 3) / len(states)
    one = median_time(lambda: vorel.detonation(H2O2, p=1, t=298.15, o_f=8).table, repeat)
    row("vorel.detonation, H2/O2 CJ, one point", one, user_cj, "Cantera: a user's Newton iteration")
    many, n = api_per_point(lambda: vorel.detonation(H2O2, p=states, t=298.15, o_f=8), 3)
    row(f"vorel.detonation, H2/O2 CJ, {n} points, table", many, user_cj)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=50)
    parser.add_argument("--million", action="store_true", help="also the 1,000 x 1,000 grid")
    parser.add_argument("--sweep", type=int, default=100000)
    parser.add_argument("--processes", type=int, default=4)
    args = parser.parse_args(argv)
    engine = Engine()
    vorel.equilibrium(H2O2, "tp", p=1, t=3000, o_f=8)  # this process's own library, compiled once
    time.sleep(2.1)  # file times settle: a library changed within them is compared byte by byte
    rows = []

    def row(path, per_point, against=None, note=""):
        rows.append((path, per_point, against, note))
        ratio = "" if against is None else f"{against / per_point:8.1f}x"
        print(f"{path:62s} {1e6 * per_point:10.2f} µs {ratio:>10s}  {note}", flush=True)

    print(f"{'path':62s} {'per point':>13s} {'Cantera/it':>10s}")
    h2o2_tp = ["prob tp p,bar=1,10,100,1000 t,k=2000,3500 o/f=8"] + H2O2_LINES + ["end"]
    ct_h2o2 = cantera_loop(engine, h2o2_tp, "TP", [(t, p) for p in (1, 10, 100, 1000) for t in (2000, 3500)],
                           {"H2": 1 / MOLAR_MASS["H2"], "O2": 8 / MOLAR_MASS["O2"]}, args.repeat)
    one_point_run = engine.per_point(["prob tp p,bar=10 t,k=3000 o/f=8"] + H2O2_LINES + ["end"], 1, args.repeat)
    row("engine, 8-point run, H2/O2 TP (9 gases)", engine.per_point(h2o2_tp, 8, args.repeat), ct_h2o2)
    row("engine, 1-point run, H2/O2 TP", one_point_run)
    phis = (0.6, 0.8, 0.9, 1, 1.1, 1.2, 1.5, 2)
    ch4_hp = ["prob hp p,bar=1 phi,eq.ratio=" + ",".join(map(str, phis))] + CH4_AIR_LINES + ["end"]
    air = reactant_moles(AIR)
    ct_ch4 = cantera_loop(engine, ch4_hp, "HP", [(298.15, 1.0)] * 8,
                          {"CH4": 1 / MOLAR_MASS["CH4"] / PHI_RATIO, **air}, args.repeat)
    row("engine, 8-point run, CH4/air HP (282 gases)", engine.per_point(ch4_hp, 8, args.repeat), ct_ch4,
        "Cantera: phi = 1")
    temperatures = np.linspace(1000, 4000, 51)
    pressures = np.geomspace(0.1, 1000, 26)
    grid_case = wrap("prob tp o/f=8 p,bar=" + ",".join(f"{p:.6g}" for p in pressures)
                     + " t,k=" + ",".join(f"{t:.6g}" for t in temperatures)) + H2O2_LINES + ["end"]
    engine_many = engine.per_point(grid_case, 51 * 26, max(3, args.repeat // 10))
    row("engine, one TP case of 1,326 points (51 T x 26 p)", engine_many)

    call = median_time(lambda: vorel.equilibrium(H2O2, "tp", p=10, t=3000, o_f=8), args.repeat)
    with_table = median_time(lambda: vorel.equilibrium(H2O2, "tp", p=10, t=3000, o_f=8).table, args.repeat)
    row("vorel.equilibrium, one TP point (the call)", call, ct_h2o2, f"{call / one_point_run:.1f}x the 1-point run")
    row("vorel.equilibrium, one TP point (the call and its table)", with_table, ct_h2o2,
        f"{with_table / one_point_run:.1f}x the 1-point run")
    api, n = api_per_point(lambda: vorel.equilibrium(H2O2, "tp", p=pressures, t=temperatures, o_f=8),
                           max(3, args.repeat // 10))
    row(f"vorel.equilibrium, H2/O2 TP grid of {n} points, table", api, ct_h2o2,
        f"{api / engine_many:.2f}x the engine's many-point run")
    many_phi = np.linspace(0.5, 2.0, 1000)
    api_ch4, n = api_per_point(lambda: vorel.equilibrium(CH4_AIR, "hp", p=1, phi=many_phi), 3)
    row(f"vorel.equilibrium, CH4/air HP, {n} ratios, table", api_ch4, ct_ch4)
    rocket_and_cj(engine, row, args.repeat)
    if args.million:
        p6, t6 = np.geomspace(0.1, 1000, 1000), np.linspace(1000, 4000, 1000)
        start = time.perf_counter()
        table = vorel.equilibrium(H2O2, "tp", p=p6, t=t6, o_f=8).table
        million = (time.perf_counter() - start) / len(table)
        row(f"vorel.equilibrium, {len(table):,} H2/O2 TP points, table", million, ct_h2o2,
            f"{million / engine_many:.2f}x the engine's many-point run; "
            f"{int((table['status'] != 'converged').sum())} not converged")
        del table

    if args.sweep:
        side = int(round(args.sweep ** 0.5))
        grid = {"p": list(np.geomspace(0.1, 1000, side)), "t": list(np.linspace(1000, 4000, args.sweep // side))}
        times = {}
        for processes in (1, args.processes):
            # the workers warm (started, libraries read) by a first sweep, as in a session
            vorel.sweep(vorel.equilibrium, {"p": [1.0] * (256 * processes)}, processes=processes, progress=False,
                        reactants=H2O2, problem="tp", o_f=8, t=3000)
            # the median of three sweeps: a sweep's first large tables also pay for fresh memory
            spent = []
            for _ in range(3):
                start = time.perf_counter()
                table = vorel.sweep(vorel.equilibrium, grid, processes=processes, progress=False, reactants=H2O2,
                                    problem="tp", o_f=8)
                spent.append(time.perf_counter() - start)
            times[processes] = statistics.median(spent)
            row(f"vorel.sweep, {len(table):,} H2/O2 TP points, {processes} process(es)",
                times[processes] / len(table), ct_h2o2)
        speedup = times[1] / times[args.processes]
        print(f"  sweep speed-up on {args.processes} processes: {speedup:.2f} ({speedup / args.processes:.2f} per "
              f"process; {len(os.sched_getaffinity(0))} cores available)")
        rockets = {"o_f": list(np.linspace(4, 8, 40)), "pc": list(np.linspace(20, 200, 25))}
        for func, how in ((vorel.rocket, "in calls of many chambers"), (rocket_alone, "point by point")):
            start = time.perf_counter()
            table = vorel.sweep(func, rockets, processes=1, progress=False, reactants=LOX_LH2, sup=[10, 40])
            row(f"vorel.sweep, 1,000 LOX/LH2 rockets, serial, {how}", (time.perf_counter() - start) / 1000,
                note=f"per rocket of {len(table) // 1000} stations")
    return 0


def rocket_alone(**args):
    """vorel.rocket as a function of the user's own: a sweep runs it point by point."""
    return vorel.rocket(**args)


if __name__ == "__main__":
    sys.exit(main())
