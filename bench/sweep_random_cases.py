"""Numerical robustness sweep: seeded random assigned-state cases on the bundled species
library, each run by the engine in a worker process with a time limit, and compared with
Cantera on exactly the species data the engine selected.

    python bench/sweep_random_cases.py [--cases 2000] [--seed 1] [--workers 8] [--recover]

With --recover a case that fails goes on through the command's recovery
(python/vorel/recovery.py: the case run again with condensed species inserted), as
`vorel run` does, and is counted as converged when an attempt brings it through; the
point compared with Cantera is then the recovered one. The states by volume with
condensed species are compared too (the reference searches the pressure).

A case is a random pair of reactants of the bundled library (one fuel, one oxidant), a
random O/F (log-uniform 0.1..30), P (log-uniform 0.001..1000 bar), T (200..6000 K) and one
of the six assigned kinds: TP; HP and UV take the reactants' enthalpy (energy); SP and SV
an entropy, and TV, UV and SV a volume, from a TP point of the same mixture at (T, P).

Every case must end either in a converged point or in the engine's failure messages, and
no case may crash its worker or pass its time limit. Printed: the convergence rate, the
rate at which the engine agrees with Cantera on the points Cantera solves (T within
0.05 K for HP, SP, UV, SV; every gas mole fraction within 2e-6, and 1e-4 relative above
1e-3; s/R and the molecular weight within 1e-5 relative, h/R within 1e-5 of the larger of
|h/R| and T/M, one RT per mole), and every case the engine fails that Cantera solves, with
its inputs.
"""

import argparse
import concurrent.futures
import json
import math
import os
import random
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIBRARY_TEXT = os.path.join(ROOT, "python", "vorel", "data", "thermo.inp")
KINDS = ["tp", "hp", "sp", "tv", "uv", "sv"]
# Seconds the reference may take for one case: its volume states search the pressure over
# TP equilibria, and where Cantera's multiphase solver keeps failing the search can run on
# for many minutes. A case it does not answer in time counts as one Cantera does not solve,
# not as an engine timeout.
REFERENCE_LIMIT = 30
RESULTS = "THERMODYNAMIC EQUILIBRIUM"  # the first heading of a column of results
MESSAGE = re.compile(r"\((?:[A-Z]+|main)\)\s*$")


# ---------------------------------------------------------------- the cases


def library_reactants(path=LIBRARY_TEXT):
    """The reactant section of the library text: name -> (lowest, highest temperature,
    range count)."""
    with open(path, encoding="ascii") as f:
        lines = f.read().splitlines()
    k = next(i for i, line in enumerate(lines) if line.startswith("END PRODUCTS")) + 1
    out = {}
    while k < len(lines):
        name = lines[k][:15].rstrip()
        if name[:3] in ("END", "end"):
            break
        ranges = int(lines[k + 1][:2])
        k += 2
        if ranges == 0:
            t = float(lines[k][:11])
            out.setdefault(name, (t, t, 0))
            k += 1
            continue
        lows, highs = [], []
        for _ in range(ranges):
            lows.append(float(lines[k][:11]))
            highs.append(float(lines[k][11:22]))
            k += 3
        lo, hi, n = out.get(name, (min(lows), max(highs), ranges))
        out[name] = (min(lo, min(lows)), max(hi, max(highs)), n)
    return out


def reactant_temperature(entry):
    lo, hi, ranges = entry
    if ranges == 0:
        return lo
    return 298.15 if lo <= 298.15 <= hi else lo + 1.0


def make_cases(n, seed):
    rng = random.Random(seed)
    reactants = library_reactants()
    names = sorted(reactants)
    cases = []
    for i in range(n):
        fuel, oxid = rng.sample(names, 2)
        cases.append(dict(
            id=i, kind=KINDS[i % len(KINDS)] if n >= len(KINDS) else rng.choice(KINDS),
            fuel=fuel, tf=reactant_temperature(reactants[fuel]),
            oxid=oxid, to=reactant_temperature(reactants[oxid]),
            of=10 ** rng.uniform(-1.0, math.log10(30.0)),
            p=10 ** rng.uniform(-3.0, 3.0), t=rng.uniform(200.0, 6000.0)))
    rng.shuffle(cases)
    return cases


def describe(c):
    return (f"{c['kind'].upper()} fuel {c['fuel']} ({c['tf']:g} K) oxid {c['oxid']} ({c['to']:g} K) "
            f"o/f={c['of']:.6g} p={c['p']:.6g} bar t={c['t']:.6g} K")


# ---------------------------------------------------------------- the worker


def library_formulas(path):
    """Formulas of the entries of a compiled "thermo.lib" (products, then reactants):
    name -> {symbol: count}."""
    data = open(path, "rb").read()
    at = 0

    def record():
        nonlocal at
        (n,) = struct.unpack_from("<I", data, at)
        body = data[at + 4:at + 4 + n]
        at += n + 8
        return body

    head = record()
    g, p, n = struct.unpack_from("<3i", head, 32)
    out = {}
    for i in range(1, n + 1):
        body = record()
        if i > p and struct.unpack_from("<i", body, 15)[0] > 0:
            record()  # the coefficient record of a reactant with ranges
        name = body[:15].decode("latin-1").rstrip()
        formula = {}
        for k in range(5):
            sym = body[25 + 10 * k:27 + 10 * k].decode("latin-1").strip().upper()
            (count,) = struct.unpack_from("<d", body, 27 + 10 * k)
            if sym and count != 0.0:
                formula[sym] = formula.get(sym, 0.0) + count
        out.setdefault(name, formula)  # the first entry of a name is the one a lookup finds
    return out


class Worker:
    def __init__(self, scratch, recover=False):
        sys.path.insert(0, os.path.join(ROOT, "tests"))
        import py_vorel

        self.v = py_vorel
        self.recover = recover
        self.recoveries = []
        self.dir = scratch
        self.formulas = library_formulas(os.path.join(scratch, "thermo.lib"))

    def run(self, lines):
        v = self.v
        path = os.path.join(self.dir, "case.inp")
        with open(path, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        v.kio_comm.nlinesset[()] = 0
        for i, line in enumerate(lines, start=1):
            v.setinpline(i, line)
        out = os.path.join(self.dir, "case.out")
        if os.path.exists(out):
            os.remove(out)
        v.py_vorel(self.dir + "/", "case.inp", 1, 1)
        report = open(out, encoding="latin-1").read().splitlines() if os.path.exists(out) else []
        converged = (int(v.indx.npt[()]) >= 1 and any(r.lstrip().startswith(RESULTS) for r in report)
                     and not any("CALCULATIONS STOPPED" in r for r in report)
                     and math.isfinite(float(v.prtout.ttt[0])))
        messages = [r.strip() for r in report if MESSAGE.search(r)]
        if converged or not self.recover:
            return converged, messages
        return self.recovered(converged, messages)

    def recovered(self, converged, messages):
        """The command's recovery of the case just run; the engine's state is left at the
        recovered point when there is one."""
        import vorel
        from vorel import cli, recovery

        accounts = recovery.recover(self.dir, "case.inp", vorel.outcome(), cli.run_engine, cli.LIBRARY_TEXT)
        if not accounts:
            return converged, messages
        a = accounts[0]
        if not a["recovered"]:
            tried = [" ".join(x["inserted"]) for x in a["attempts"] if x["inserted"]]
            self.recoveries.append(dict(recovered=False, tried=tried))
            return converged, messages + [f"(recovery tried: {', '.join(tried) or 'nothing'})"]
        with open(a["report"][:-4] + ".inp", encoding="latin-1") as f:
            lines = f.read().splitlines()
        keep, self.recover = self.recover, False
        try:
            ok, again = self.run(lines)  # once more, so that the state holds the point
        finally:
            self.recover = keep
        self.recoveries.append(dict(recovered=ok, inserted=a["inserted"]))
        return ok, again

    def lines(self, c, kind, extra):
        reac = (f"reac fuel {c['fuel']} wt%=100 t,k={c['tf']!r} oxid {c['oxid']} wt%=100 t,k={c['to']!r}")
        return [f"prob {kind} o/f={c['of']!r} " + extra, reac, "outp short", "end"]

    def case(self, c):
        v = self.v
        kind = c["kind"]
        tp = f"p,bar={c['p']!r} t,k={c['t']!r}"
        self.recoveries = []
        if kind in ("tp", "hp"):
            extra = tp if kind == "tp" else f"p,bar={c['p']!r}"
        else:
            ok, messages = self.run(self.lines(c, "tp", tp))
            if not ok:
                return dict(converged=False, messages=["(the TP point for the assigned values) " + m
                                                       for m in messages])
            s, vol = float(v.prtout.ssum[0]), float(v.prtout.vlm[0])
            extra = {"sp": f"p,bar={c['p']!r} s/r={s!r}", "tv": f"t,k={c['t']!r} v,cc/g={vol / 100.0!r}",
                     "uv": f"v,cc/g={vol / 100.0!r}", "sv": f"s/r={s!r} v,cc/g={vol / 100.0!r}"}[kind]
        ok, messages = self.run(self.lines(c, kind, extra))
        result = dict(converged=ok, messages=messages, recoveries=self.recoveries)
        self.recoveries = []
        if ok:
            result["engine"] = self.engine_point()
        try:
            result["cantera"] = self.reference_in_time(kind, c)
        except Exception as e:  # Cantera does not solve every state
            result["cantera_error"] = f"{type(e).__name__}: {e}"[:200]
        return result

    def reference_in_time(self, kind, c):
        def expired(signum, frame):
            raise TimeoutError(f"no answer from the reference within {REFERENCE_LIMIT} s")

        previous = signal.signal(signal.SIGALRM, expired)
        signal.alarm(REFERENCE_LIMIT)
        try:
            return self.reference(kind, c)
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)

    def engine_point(self):
        v = self.v
        ng = int(v.indx.ng[()])
        en = v.comp.en[:ng, 0]
        names = [v.cdata.prod[j].tobytes().decode("latin-1").rstrip() for j in range(1, ng + 1)]
        total = float(en.sum())
        return dict(t=float(v.prtout.ttt[0]), h=float(v.prtout.hsum[0]), s=float(v.prtout.ssum[0]),
                    wm=float(v.prtout.wm[0]), x={n: float(e) / total for n, e in zip(names, en)})

    def reference(self, kind, c):
        """Cantera on the species the engine selected for this case, at the assigned state
        the engine was given, in the engine's mass basis. The element totals come from the
        reactants' own formulas: an equilibrium that changed its components leaves
        inpt.b0p (like miscr.a) in another basis."""
        import cantera as ct
        from support import cantera_reference as cr

        v = self.v
        ix = v.indx
        nlm, ngc = int(ix.nlm[()]), int(ix.ngc[()])
        if ngc == 0:
            raise ValueError("no species selected")
        elements = [v.cdata.elmt[i].tobytes().decode().strip() for i in range(nlm)]
        # The element rows as atom counts (an equilibrium may have left them in another basis).
        for j in range(1, ngc + 1):
            formula = self.formulas[v.cdata.prod[j].tobytes().decode("latin-1").rstrip()]
            for i, e in enumerate(elements):
                v.miscr.a[i, j - 1] = formula.get(e.upper(), 0.0)
        oxf = float(v.inpt.oxf[0])
        weight = {e.upper(): float(v.miscr.atwt[i]) for i, e in enumerate(elements)}

        def per_kg(name):  # kg-atoms of each element per kg of the reactant
            formula = self.formulas[name]
            m = sum(n * weight.get(e.upper(), 0.0) for e, n in formula.items())
            return [formula.get(e.upper(), 0.0) / m for e in elements]

        ox, fu = per_kg(c["oxid"]), per_kg(c["fuel"])
        b0 = [(oxf * o + f) / (1.0 + oxf) for o, f in zip(ox, fu)]
        mass = sum(b * ct.Element(cr._cantera_element(e)).weight for b, e in zip(b0, elements))
        ref = cr.Reference([b / mass for b in b0])
        mr = v.miscr
        t, p = float(v.prtout.ttt[0]), float(v.inpt.p[0])
        vol = float(v.inpt.v[0])
        args = {"tp": dict(t=float(v.inpt.t[0]), p=p), "hp": dict(h=float(mr.hsub0[()]) / mass, p=p),
                "sp": dict(s=float(mr.s0[()]) / mass, p=p), "tv": dict(t=float(v.inpt.t[0]), v=vol / mass),
                "uv": dict(h=float(mr.hsub0[()]) / mass, v=vol / mass),
                "sv": dict(s=float(mr.s0[()]) / mass, v=vol / mass)}[kind]
        res = ref.equilibrate(kind.upper(), **args)
        if not all(math.isfinite(res[q]) for q in ("T", "h", "s", "wm")):
            raise ValueError("no finite solution")
        del t
        return dict(t=res["T"], h=res["h"] * mass, s=res["s"] * mass, wm=res["wm"] / mass,
                    x={k: float(x) for k, x in res["X"].items()})


def agrees(kind, eng, ref):
    """None when the points agree, else the first quantity that does not."""
    if kind in ("hp", "sp", "uv", "sv") and abs(eng["t"] - ref["t"]) > 0.05:
        return f"T {eng['t']:.4f} vs {ref['t']:.4f}"
    for name, xr in ref["x"].items():
        x = eng["x"].get(name, 0.0)
        if abs(x - xr) > 2e-6 or (xr > 1e-3 and abs(x - xr) > 1e-4 * xr):
            return f"x[{name}] {x:.6e} vs {xr:.6e}"
    # h is a sum of large terms of both signs and can lie near zero: it is judged against
    # the larger of |h| and RT per mole of mixture (T/M in h/R per kg).
    scale = max(abs(ref["h"]), ref["t"] / ref["wm"])
    if abs(eng["h"] - ref["h"]) > 1e-5 * scale:
        return f"h {eng['h']:.8g} vs {ref['h']:.8g}"
    for q in ("s", "wm"):
        a, b = eng[q], ref[q]
        if not math.isclose(a, b, rel_tol=1e-5, abs_tol=1e-9):
            return f"{q} {a:.8g} vs {b:.8g}"
    return None


def worker_main(scratch, recover=False):
    # Results go to the original standard output; whatever the engine or Cantera print
    # goes to standard error.
    results = os.fdopen(os.dup(1), "w")
    os.dup2(2, 1)
    sys.stdout = sys.stderr
    w = Worker(scratch, recover)
    for line in sys.stdin:
        c = json.loads(line)
        try:
            r = w.case(c)
        except Exception as e:  # a fault of the sweep itself, reported as such
            r = dict(converged=False, messages=[], sweep_error=f"{type(e).__name__}: {e}"[:300])
        r["id"] = c["id"]
        print(json.dumps(r), file=results, flush=True)


# ---------------------------------------------------------------- the driver


def compile_library(directory):
    # the installed package: the source tree's has no compiled vorel._outcome
    code = "from vorel import cli; cli.compile_library(%r)" % directory
    subprocess.run([sys.executable, "-c", code], check=True, timeout=600)


def run_batch(batch, library, limit, recover=False):
    """Runs the cases in one worker after another; a worker that dies or passes the time
    limit of its current case costs that case only. Returns {id: result}."""
    results = {}
    pending = list(batch)
    while pending:
        scratch = tempfile.mkdtemp(prefix="vorel-sweep-")
        log = open(os.path.join(scratch, "worker.err"), "w+")
        os.symlink(library, os.path.join(scratch, "thermo.lib"))
        open(os.path.join(scratch, "trans.lib"), "wb").close()
        proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker", scratch]
                                + (["--recover"] if recover else []),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=log, text=True)
        current = None
        try:
            for c in pending:
                current = c
                proc.stdin.write(json.dumps(c) + "\n")
                proc.stdin.flush()
                deadline = time.monotonic() + limit
                line = read_line(proc, deadline)
                if line is None:
                    break
                r = json.loads(line)
                results[r["id"]] = r
                current = None
        except (BrokenPipeError, OSError):
            pass
        if current is not None:
            dead = proc.poll()
            proc.kill()
            proc.wait()
            log.seek(0)
            err = log.read()[-400:] if dead is not None else ""
            outcome = "crash" if dead is not None else "timeout"
            results[current["id"]] = dict(id=current["id"], converged=False, messages=[], outcome=outcome,
                                          status=dead, stderr=err)
        else:
            proc.stdin.close()
            proc.wait()
        pending = [c for c in pending if c["id"] not in results]
    return results


def read_line(proc, deadline):
    import selectors

    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            return None
        if sel.select(left):
            line = proc.stdout.readline()
            return line if line else None


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--cases", type=int, default=2000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--workers", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--limit", type=float, default=60.0, help="seconds per case (engine and Cantera)")
    ap.add_argument("--recover", action="store_true", help="failed cases go on through the command's recovery")
    ap.add_argument("--worker", help=argparse.SUPPRESS)
    a = ap.parse_args()
    if a.worker:
        worker_main(a.worker, a.recover)
        return 0

    started = time.monotonic()
    scratch = tempfile.mkdtemp(prefix="vorel-sweep-lib-")
    compile_library(scratch)
    library = os.path.join(scratch, "thermo.lib")
    cases = make_cases(a.cases, a.seed)
    by_id = {c["id"]: c for c in cases}
    batches = [cases[k::a.workers] for k in range(a.workers)]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(a.workers) as pool:
        for r in pool.map(lambda b: run_batch(b, library, a.limit, a.recover), batches):
            results.update(r)

    n = len(cases)
    converged = [i for i, r in results.items() if r["converged"]]
    crashed = [i for i, r in results.items() if r.get("outcome") == "crash"]
    hung = [i for i, r in results.items() if r.get("outcome") == "timeout"]
    silent = [i for i, r in results.items()
              if not r["converged"] and not r["messages"] and "outcome" not in r and "sweep_error" not in r]
    sweep_errors = [i for i, r in results.items() if "sweep_error" in r]
    both = [i for i in converged if "cantera" in results[i]]
    disagree = {i: agrees(by_id[i]["kind"], results[i]["engine"], results[i]["cantera"]) for i in both}
    disagree = {i: d for i, d in disagree.items() if d}
    fails_cantera_solves = [i for i, r in results.items() if not r["converged"] and "cantera" in r]

    print(f"cases {n}, seed {a.seed}, {time.monotonic() - started:.0f} s"
          + (", through the command's recovery" if a.recover else ""))
    if a.recover:
        rec = [i for i, r in results.items() if any(x.get("recovered") for x in r.get("recoveries", []))]
        solved = [i for i, r in results.items() if "cantera" in r]
        conv_solved = [i for i in solved if results[i]["converged"]]
        print(f"recovered {len(rec)}; of the {len(solved)} cases Cantera solves, {len(conv_solved)} converge "
              f"({100.0 * len(conv_solved) / max(len(solved), 1):.2f}%)")
        inserted = {}
        for i in rec:
            for x in results[i]["recoveries"]:
                if x.get("recovered"):
                    key = " ".join(x["inserted"]) or "(alone)"
                    inserted[key] = inserted.get(key, 0) + 1
        print("  inserted: " + ", ".join(f"{k} {v}" for k, v in sorted(inserted.items(), key=lambda kv: -kv[1])))
    print(f"converged {len(converged)} ({100.0 * len(converged) / n:.1f}%); ended with failure messages "
          f"{n - len(converged) - len(crashed) - len(hung) - len(silent) - len(sweep_errors)}; "
          f"crashed {len(crashed)}; timed out {len(hung)}; failed without a message {len(silent)}; "
          f"sweep errors {len(sweep_errors)}")
    for kind in KINDS:
        ids = [c["id"] for c in cases if c["kind"] == kind]
        conv = sum(1 for i in ids if results[i]["converged"])
        cb = [i for i in ids if i in both]
        ag = sum(1 for i in cb if i not in disagree)
        print(f"  {kind.upper()}: {len(ids)} cases, converged {conv}; both solved {len(cb)}, agree {ag}")
    if both:
        print(f"agreement with Cantera: {len(both) - len(disagree)} of {len(both)} "
              f"({100.0 * (len(both) - len(disagree)) / len(both):.1f}%)")
    for title, ids in (("crashed", crashed), ("timed out", hung), ("failed without a message", silent),
                       ("sweep errors", sweep_errors)):
        for i in sorted(ids):
            print(f"{title}: {describe(by_id[i])} {results[i].get('stderr') or results[i].get('sweep_error', '')}")
    print(f"disagreements ({len(disagree)}):")
    for i in sorted(disagree):
        print(f"  {describe(by_id[i])}: {disagree[i]}")
    print(f"cases the engine fails and Cantera solves ({len(fails_cantera_solves)}):")
    for i in sorted(fails_cantera_solves):
        m = results[i]["messages"]
        print(f"  {describe(by_id[i])}: {m[-1] if m else ''}")
    return 1 if crashed or hung or silent else 0


if __name__ == "__main__":
    sys.exit(main())
