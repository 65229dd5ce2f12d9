"""Speed of whole runs against their equilibrium iterations and against Cantera.

    python bench/bench_speed.py [--repeat 200] [--sweep 100] [--seed 3]

In one process, on the bundled species library compiled into a scratch directory, report
off, medians of --repeat runs:

- the table: per case, the whole run (driver, input, reactants, species selection, every
  point and the report writers) per point; the iterations alone per point (the problem
  type without its mixture set-up, estimates and report writers, each of them timed on
  its own and taken off); Cantera's `equilibrate` per point on exactly the species and
  coefficients the engine selected (a Mixture with the vcs solver when condensed species
  are in the case); and the ratio Cantera / engine for the whole run;
- the same over a sweep of random TP and HP cases (bench/sweep_random_cases.py makes the
  reactant pairs and states), one point per run, the cases Cantera cannot solve left out;
- the split of a run: selection, reactants (with the input), iterations, derivatives,
  report, and the rest (files and driver). Reactants and selection come from differences
  of runs: a run that stops after its reactants (an oxidant with an assigned ratio of
  zero is refused before selection) and a run without any case;
- for the 282-gas case, the iterations against a rough limit of this CPU, 2*ng*nlm^2 +
  (nlm+2)^3 flops and ng exponentials per iteration, with this process's own rate of
  multiply-adds and exponentials (numpy, one thread) and the mean Newton passes per point
  (the iteration counts of the trace of a report run).

The machine is shared: figures move with its load (run it twice; the instruction counts
of `valgrind --tool=callgrind` are the repeatable comparison). The library is compiled
first and left to settle for two seconds, since a file changed within that time is
compared byte by byte at every run (file times are too coarse to tell).

Starting point (issue 16), main before this work, µs per point:

    case                                   whole run  iterations  Cantera   Cantera/engine
    H2/O2 TP (9 gases)                        148        6.8          63       0.43
    N2/O2 TP with ions, 6000 K (21 gases)     156        9.8         214       1.4
    CH4/air HP (282 gases)                    270         93      25,300        93
    AP/Al/HTPB HP (350 gases, condensed)      392        148     141,000       360
                                                                   (Mixture, vcs)

  64 to 92 % of a run was reading "thermo.lib" (once for selection, again record by
  record for every reactant); opening the four files about 40 µs; report formatting with
  the report off 10 to 55 µs; an `only` list of 282 names doubled a run.
Targets: whole run 5x faster than Cantera for H2/O2 and the ions, 300x for CH4/air,
1000x for AP/Al/HTPB; iterations within 3x of the limit for the 282-gas case.
"""

import argparse
import math
import os
import statistics
import sys
import tempfile
import time

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")  # idle BLAS threads spin on a shared machine

import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
sys.path.insert(0, os.path.join(ROOT, "bench"))

import py_vorel  # noqa: E402
from vorel import cli  # noqa: E402

# Each case with a run of the same reactants that stops after them: an oxidant first and an
# assigned ratio of zero, whose elements are not all in the fuel, is refused before selection.
CASES = [
    ("H2/O2 TP", ["prob tp p,bar=1,10,100,1000 t,k=2000,3500",
                  "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"],
     ["prob tp o/f=0 p,bar=1 t,k=3000", "reac oxid O2 wt%=100 t,k=298.15 fuel H2 wt%=100 t,k=298.15"]),
    ("N2/O2 TP ions 6000 K", ["prob tp ions p,bar=0.001,0.01,0.1,0.5,1,5,10,100 t,k=6000",
                              "reac oxid N2 wt%=76.7 t,k=298.15 oxid O2 wt%=23.3 t,k=298.15"],
     ["prob tp ions o/f=0 p,bar=1 t,k=6000", "reac oxid O2 wt%=23.3 t,k=298.15 fuel N2 wt%=76.7 t,k=298.15"]),
    ("CH4/air HP", ["prob hp p,bar=1 phi=0.6,0.8,0.9,1,1.1,1.2,1.5,2",
                    "reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15"],
     ["prob hp o/f=0 p,bar=1", "reac oxid Air wt%=100 t,k=298.15 fuel CH4 wt%=100 t,k=298.15"]),
    ("AP/Al/HTPB HP", ["prob hp p,bar=10,20,30,50,70,100,150,200",
                       "reac oxid NH4ClO4(cr) wt%=68 t,k=298.15 fuel Al(cr) wt%=18 t,k=298.15",
                       "     fuel HTPB wt%=14 t,k=298.15"],
     ["prob hp o/f=0 p,bar=10", "reac oxid NH4ClO4(cr) wt%=68 t,k=298.15 fuel Al(cr) wt%=18 t,k=298.15",
      "     fuel HTPB wt%=14 t,k=298.15"]),
]


class Bench:
    def __init__(self, work):
        self.work = work
        self.prefix = work + "/"

    def lines(self, lines):
        py_vorel.kio_comm.nlinesset[()] = 0
        for i, line in enumerate(lines, start=1):
            py_vorel.setinpline(i, line)

    def run_time(self, lines, repeat):
        """Median seconds of one run of these lines (report off)."""
        self.lines(lines)
        py_vorel.py_vorel(self.prefix, "case.inp", 0, 1)
        times = []
        for _ in range(repeat):
            t = time.perf_counter()
            py_vorel.py_vorel(self.prefix, "case.inp", 0, 1)
            times.append(time.perf_counter() - t)
        return statistics.median(times)

    def points(self, lines):
        """Converged points of a run, counted from its plot rows."""
        self.lines(["outp plot t"] + lines)
        plot = os.path.join(self.work, "case.plt")
        if os.path.exists(plot):
            os.remove(plot)
        py_vorel.py_vorel(self.prefix, "case.inp", 0, 1)
        if not os.path.exists(plot):
            return 0
        with open(plot) as f:
            return sum(1 for _ in f)

    def seed(self):
        """The driver's starting estimate (the state of the case is left by a run)."""
        ix, c = py_vorel.indx, py_vorel.comp
        ng, nc = int(ix.ng[()]), int(ix.nc[()])
        ix.npr[()] = 0
        py_vorel.miscl.gonly[()] = 1
        c.enn[()] = 0.1
        c.ennl[()] = -2.3025851249694824
        c.sumn[()] = 0.1
        x = 0.1 / ng if ng else 0.1
        c.en[ng:ng + nc, 0] = 0.0
        c.enln[ng:ng + nc] = 0.0
        c.en[:ng, 0] = x
        c.enln[:ng] = math.log(x)
        ix.npt[()] = 1
        ix.iplt[()] = 0

    def problem_parts(self, lines, repeat):
        """Median seconds of the problem type alone, and of its non-iteration pieces:
        newof, seten, out1 + out2 + out3, and the derivative systems of one point."""
        self.lines(lines)
        py_vorel.py_vorel(self.prefix, "case.inp", 0, 1)
        inpt_t = np.array(py_vorel.inpt.t, copy=True)
        saved = {name: np.array(getattr(py_vorel.comp, name), copy=True) for name in ("en", "enln")}

        def timed(f, prepare=None):
            out = []
            for _ in range(repeat):
                if prepare:
                    prepare()
                t = time.perf_counter()
                f()
                out.append(time.perf_counter() - t)
            return statistics.median(out)

        def fresh():
            py_vorel.inpt.t[:] = inpt_t
            self.seed()

        problem = timed(py_vorel.thermp, fresh)
        newof = timed(py_vorel.newof)
        seten = timed(py_vorel.seten)
        fresh()
        py_vorel.thermp()
        report = timed(lambda: (py_vorel.out1(), py_vorel.out2(), py_vorel.out3()))

        # The derivative systems of the last point: the converged matrix and its solution,
        # once at constant pressure and once at constant temperature.
        fresh()
        py_vorel.thermp()
        ml = py_vorel.miscl

        def derivatives():
            ml.convg[()] = 1
            for pd in (0, 1):
                ml.pderiv[()] = pd
                py_vorel.matrix()
                py_vorel.gauss()

        deriv = timed(derivatives)
        for name, v in saved.items():
            getattr(py_vorel.comp, name)[...] = v
        return dict(problem=problem, newof=newof, seten=seten, report=report, derivatives=deriv)

def condensed_in_answer():
    """True when a point of the run just made holds a condensed species."""
    ix = py_vorel.indx
    ng, ngc, npt = int(ix.ng[()]), int(ix.ngc[()]), int(ix.npt[()])
    return bool(np.any(py_vorel.comp.en[ng:ngc, :max(npt, 1)] > 0))


def cantera_points(lines, kind, condensed_present=True):
    """Cantera seconds per point for the engine's points of this case: the species the
    engine selected, each point from the elements' own atoms; `gas.equilibrate` when no
    condensed phase is in the answer (what a user runs then), a Mixture with vcs when one is."""
    import cantera as ct
    from support import cantera_reference as cr

    gas, condensed = cr.engine_phases()
    if not condensed_present:
        condensed = []
    ix, ip = py_vorel.indx, py_vorel.inpt
    nlm = int(ix.nlm[()])
    elements = [cr._cantera_element(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
    nof, np_ = int(ix.nof[()]), int(ix.np[()])
    nt = int(ix.nt[()]) if kind == "tp" else 1
    states = []
    for k in range(nof):
        r = float(ip.oxf[k])
        b0 = (r * ip.b0p[:nlm, 0] + ip.b0p[:nlm, 1]) / (1.0 + r)
        h = (r * float(ip.hpp[0]) + float(ip.hpp[1])) / (1.0 + r)
        for j in range(np_):
            for it in range(nt):
                states.append((b0, h, float(ip.t[it]), float(ip.p[j])))
    start_species = []
    for e in elements:
        kk = next(k for k in range(gas.n_species)
                  if gas.n_atoms(k, e) != 0 and sum(gas.n_atoms(k, f) != 0 for f in elements) == 1)
        start_species.append((kk, e))
    times, failed = [], 0
    for b0, h, t, p in states:
        n = np.zeros(gas.n_species)
        for (kk, e), b in zip(start_species, b0):
            n[kk] += b / gas.n_atoms(kk, e)
        if np.any(n < 0):
            n = np.abs(n)
        x = {gas.species_name(k): v + 1e-30 for k, v in enumerate(n)}
        try:
            # HP starts from the equilibrium at 3000 K brought to the assigned enthalpy with
            # its composition held (not timed): a start that favours Cantera.
            gas.TPX = (t if kind == "tp" else 3000.0), p * 1e5, x
            if not condensed:
                if kind == "hp":
                    gas.equilibrate("TP")
                    gas.HP = h * ct.gas_constant, p * 1e5
                start = time.perf_counter()
                gas.equilibrate("TP" if kind == "tp" else "HP")
                times.append(time.perf_counter() - start)
            else:
                mix = ct.Mixture([(gas, float(n.sum()))] + [(ph, 0.0) for _, ph, _, _ in condensed])
                mix.T, mix.P = gas.T, p * 1e5
                if kind == "hp":
                    mix.equilibrate("TP", solver="vcs", max_steps=5000)
                    set_mixture_enthalpy(mix, h)
                start = time.perf_counter()
                mix.equilibrate("TP" if kind == "tp" else "HP", solver="vcs", max_steps=5000)
                times.append(time.perf_counter() - start)
        except Exception:  # Cantera does not solve every state
            failed += 1
    return times, failed


def set_mixture_enthalpy(mix, h):
    """Brings a Mixture, its moles held, to the temperature at which its enthalpy per
    kilogram is h/R = h (bisection on T)."""
    import cantera as ct

    phases = [mix.phase(i) for i in range(mix.n_phases)]

    def h_of(t):
        mix.T = t
        moles = mix.phase_moles()
        mass = sum(m * ph.mean_molecular_weight for m, ph in zip(moles, phases))
        return sum(m * ph.enthalpy_mole for m, ph in zip(moles, phases)) / mass / ct.gas_constant

    lo, hi = 300.0, 6000.0
    for _ in range(60):
        mid = 0.5 * (lo + hi)
        if h_of(mid) > h:
            hi = mid
        else:
            lo = mid
    mix.T = 0.5 * (lo + hi)


def flop_rates():
    """Multiply-adds per second of a dense product and exponentials per second, numpy,
    one thread: this process's rough peak."""
    a = np.random.default_rng(0).random((400, 400))
    b = a.copy()
    reps = []
    for _ in range(5):
        t = time.perf_counter()
        a @ b
        reps.append(time.perf_counter() - t)
    flops = 2 * 400 ** 3 / min(reps)
    x = np.random.default_rng(1).random(100000) * -20
    reps = []
    for _ in range(5):
        t = time.perf_counter()
        np.exp(x)
        reps.append(time.perf_counter() - t)
    return flops, x.size / min(reps)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=200)
    parser.add_argument("--sweep", type=int, default=100)
    parser.add_argument("--seed", type=int, default=3)
    args = parser.parse_args(argv)
    work = tempfile.mkdtemp(prefix="vorel-bench-")
    cli.compile_library(work)
    open(os.path.join(work, "case.inp"), "w").close()
    time.sleep(2.1)  # let the library's file times settle
    bench = Bench(work)

    print(f"{'case':24s} {'gases':>5s} {'run µs/pt':>10s} {'iter µs/pt':>10s} {'Cantera µs/pt':>14s} "
          f"{'Cantera/run':>11s}")
    splits = {}
    for name, case, _ in CASES:
        lines = case + ["end"]
        kind = "hp" if "hp" in case[0] else "tp"
        points = bench.points(case + ["end"])
        run = bench.run_time(lines, args.repeat)
        parts = bench.problem_parts(lines, max(20, args.repeat // 4))
        ng = int(py_vorel.indx.ng[()])
        nlm = int(py_vorel.indx.nlm[()])
        nof = int(py_vorel.indx.nof[()])
        iterations = parts["problem"] - nof * parts["newof"] - max(points - 1, 0) * parts["seten"]
        iterations -= pages_of(case, points) * parts["report"]
        bench.lines(lines)
        py_vorel.py_vorel(bench.prefix, "case.inp", 0, 1)
        present = condensed_in_answer()
        ct_times, ct_failed = cantera_points(lines, kind, present)
        ct = statistics.median(ct_times) if ct_times else float("nan")
        print(f"{name:24s} {ng:5d} {1e6 * run / points:10.1f} {1e6 * iterations / points:10.1f} "
              f"{1e6 * ct:14.1f} {ct / (run / points):11.1f}" + (f"  ({ct_failed} Cantera failures)" if ct_failed else ""))
        splits[name] = (points, run, parts, iterations, ng, nlm)

    # The sweep.
    import sweep_random_cases as sweep

    worker = sweep.Worker.__new__(sweep.Worker)
    runs, cts = [], []
    ct_failed = 0
    for c in sweep.make_cases(args.sweep, args.seed):
        kind = "tp" if c["id"] % 2 == 0 else "hp"
        extra = f"p,bar={c['p']!r} t,k={c['t']!r}" if kind == "tp" else f"p,bar={c['p']!r}"
        lines = worker.lines(c, kind, extra)
        if bench.points(lines) != 1:
            continue
        runs.append(bench.run_time(lines, max(5, args.repeat // 20)))
        present = condensed_in_answer()
        times, failed = cantera_points(lines, kind, present)
        ct_failed += failed
        if times:
            cts.append((times[0], runs[-1]))
    if runs:
        ratio = statistics.median(c / r for c, r in cts) if cts else float("nan")
        print(f"{'sweep of %d (%d converged)' % (args.sweep, len(runs)):24s} {'':5s} "
              f"{1e6 * statistics.median(runs):10.1f} {'':>10s} "
              f"{1e6 * statistics.median(c for c, _ in cts) if cts else float('nan'):14.1f} {ratio:11.1f}"
              f"  (medians; {ct_failed} Cantera failures)")

    # The split of a run.
    print()
    print(f"{'split, µs per run':24s} {'select':>8s} {'reactants':>9s} {'iterate':>8s} {'derivs':>8s} "
          f"{'report':>8s} {'rest':>8s} {'whole':>8s}")
    empty = bench.run_time(["# no case"], args.repeat)
    for name, case, refused in CASES:
        points, run, parts, iterations, ng, nlm = splits[name]
        through_reactants = bench.run_time(refused + ["end"], args.repeat)
        problem = parts["problem"]
        reactants = through_reactants - empty
        select = run - problem - through_reactants
        derivs = parts["derivatives"] * points
        report = pages_of(case, points) * parts["report"]
        iterate = iterations - derivs
        rest = run - select - reactants - iterate - derivs - report
        print(f"{name:24s} {1e6 * select:8.1f} {1e6 * reactants:9.1f} {1e6 * iterate:8.1f} {1e6 * derivs:8.1f} "
              f"{1e6 * report:8.1f} {1e6 * rest:8.1f} {1e6 * run:8.1f}")

    # The 282-gas case against the limit.
    flops, exps = flop_rates()
    points, run, parts, iterations, ng, nlm = splits["CH4/air HP"]
    passes = newton_passes(bench, CASES[2][1] + ["end"])
    per_pass_limit = (2 * ng * nlm ** 2 + (nlm + 2) ** 3) / flops + ng / exps
    if passes:
        per_pass = iterations / points / passes
        print(f"\nCH4/air HP: {passes:.1f} Newton passes per point, {1e6 * per_pass:.2f} µs per pass; limit "
              f"{1e6 * per_pass_limit:.2f} µs ({flops / 1e9:.1f} Gflop/s, {exps / 1e6:.0f} M exp/s): "
              f"{per_pass / per_pass_limit:.1f} x the limit")
    return 0


def pages_of(case, points):
    """Report pages of a run: a page per point when each ratio or pressure is a column
    of its own (one temperature, one pressure per ratio), else pages of up to 8."""
    return points if "phi" in case[0] else math.ceil(points / 8)


def newton_passes(bench, lines):
    """Mean Newton passes per point, from the iteration counts of a report run's trace
    (the lines under "POINT ITN")."""
    bench.lines(lines)
    py_vorel.py_vorel(bench.prefix, "case.inp", 1, 1)
    with open(os.path.join(bench.work, "case.out")) as f:
        report = f.read().splitlines()
    counts = []
    for at, line in enumerate(report):
        if line.startswith(" POINT ITN"):
            # The header and each row run on over further lines when there are more
            # than four elements; a row begins with the point and its count.
            for row in report[at + 1:]:
                fields = row.split()
                if not fields:
                    break
                if len(fields) >= 3 and fields[0].isdigit() and fields[1].isdigit():
                    counts.append(int(fields[1]))
    return statistics.mean(counts) if counts else None


if __name__ == "__main__":
    sys.exit(main())
