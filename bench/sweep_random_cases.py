"""Numerical robustness sweep: seeded random assigned-state cases on the bundled species
library, each run by the engine in a worker process with a time limit, and compared with
Cantera on exactly the species data the engine selected.

    python bench/sweep_random_cases.py [--cases 2000] [--seed 26] [--workers 8] [--recover]

With --recover a case that fails goes on through the command's recovery
(python/vorel/recovery.py: the case run again with condensed species inserted), as
`vorel run` does, and is counted as converged when an attempt brings it through; the
points compared with Cantera are then the recovered ones.

The cases come in families, each drawn from a random stream of its own (the seed and
the family's name), so that a family added later leaves the others as they were:

- single: a random pair of reactants of the library's reactant section (one fuel, one
  oxidant), a random O/F (log-uniform 0.1..30), P (log-uniform 0.001..1000 bar), T
  (200..6000 K) and one of the six assigned kinds: TP; HP and UV take the reactants'
  enthalpy (energy); SP and SV an entropy, and TV, UV and SV a volume, from a TP point of
  the same mixture at (T, P);
- path: TP cases of several points that start from each other, a rising or falling list
  of temperatures at one pressure or of pressures at one temperature;
- cold: water near and below its condensation, HP and SP (the enthalpy or entropy of a
  TP point at 205..450 K) and TP paths through it, for hydrogen and oxygen near their
  stoichiometric ratio and for water diluted with argon, 0.001..100 bar;
- ions: TP and HP at 3000..6000 K with ions considered, small molecules of H, C, N, O, Ar;
- insert and only: a random pair at TP or HP run with one of the condensed species the
  case selects inserted, or with an only list of part of its gases (every element's
  atoms kept, every condensed species kept).

Every case must end either in converged points or in the engine's failure messages, and
no case may crash its worker or pass its time limit. A reference counts as solved only
when its temperature lies inside the species data (200 K to the data's top) and it meets
its own assigned value (h/R, s/R, or the volume) within 1e-7 of its scale. Printed: the
convergence rate, the rate at which the engine agrees with Cantera on the points Cantera
solves (T within 0.05 K where it is not assigned; every gas mole fraction within 2e-6,
and 1e-4 relative above 1e-3; s/R and the molecular weight within 1e-5 relative, h/R
within 1e-5 of the larger of |h/R| and T/M, one RT per mole), every case the engine fails
that Cantera solves, every disagreement and every case the reference does not answer,
each with its inputs.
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
KINDS = ["tp", "hp", "sp", "tv", "uv", "sv", "det", "shock"]
# Seconds the reference may take for one case: its volume states search the pressure over
# TP equilibria, and where Cantera's multiphase solver keeps failing the search can run on
# for many minutes. A case it does not answer in time counts as one Cantera does not solve,
# not as an engine timeout.
REFERENCE_LIMIT = 30
GAS_CONSTANT = 8314.46261815324  # Cantera's, J/(kmol K): the reference's volumes
RESULTS = "THERMODYNAMIC EQUILIBRIUM"  # the first heading of a column of results
MESSAGE = re.compile(r"\((?:[A-Z]{2,}|main)\)\s*$")  # "(EQLBRM)", not a phase's "(L)"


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


# Small molecules of the products section, taken as reactants at 298.15 K.
SMALL = ["H2", "O2", "N2", "Ar", "CH4", "CO", "CO2", "H2O", "NH3", "C2H4", "C3H8", "N2O", "Air"]
# Water near its condensation: hydrogen with oxygen near 2:1, water with a little argon.
COLD = ("h2o2", "h2oar")
FAMILIES = {"single": 6, "path": 2, "cold": 3, "ions": 1, "insert": 1, "only": 1, "deton": 1,
            "shock": 1}  # shares of the cases
# Waves run on the test library of the wave references (tests/support): its fuels (moles
# of O2 a mole burns, molecular weight) and its oxidants (kilograms per kilogram-mole of
# O2), which set the O/F of an equivalence ratio.
WAVE_FUELS = {"H2": (0.5, 2.01588), "CH4": (2.0, 16.04246), "C2H4": (3.0, 28.05316)}
WAVE_OXIDANTS = {"O2": 31.9988, "Air": 28.9644 / 0.20946}


def reactant(role, name, amount, t, unit="wt%"):
    return dict(role=role, name=name, amount=amount, unit=unit, t=t)


def pair(rng, names, reactants):
    fuel, oxid = rng.sample(names, 2)
    return [reactant("fuel", fuel, 100.0, reactant_temperature(reactants[fuel])),
            reactant("oxid", oxid, 100.0, reactant_temperature(reactants[oxid]))]


def log_uniform(rng, lo, hi):
    return 10 ** rng.uniform(math.log10(lo), math.log10(hi))


def spread(rng, lo, hi, n):
    """n values between lo and hi, log-uniform, in rising order."""
    return sorted(log_uniform(rng, lo, hi) for _ in range(n))


def cold_mixture(rng):
    if rng.choice(COLD) == "h2o2":
        return [reactant("fuel", "H2", 100.0, 298.15), reactant("oxid", "O2", 100.0, 298.15)], rng.uniform(7.0, 10.0)
    argon = rng.uniform(0.5, 20.0)
    return [reactant("name", "H2O", 100.0 - argon, 298.15, "mol"), reactant("name", "Ar", argon, 298.15, "mol")], None


def family_cases(family, n, seed, reactants, names):
    rng = random.Random(f"{seed}-{family}")
    out = []
    for i in range(n):
        if family == "single":
            c = dict(kind=KINDS[i % 6], reac=pair(rng, names, reactants),
                     of=log_uniform(rng, 0.1, 30.0), p=[log_uniform(rng, 1e-3, 1e3)], t=[rng.uniform(200.0, 6000.0)])
        elif family == "path":
            c = dict(kind="tp", reac=pair(rng, names, reactants), of=log_uniform(rng, 0.1, 30.0))
            if rng.random() < 0.6:
                c.update(p=[log_uniform(rng, 1e-3, 1e3)], t=spread(rng, 200.0, 6000.0, rng.randint(4, 6)))
                if rng.random() < 0.5:
                    c["t"].reverse()
            else:
                c.update(p=spread(rng, 1e-3, 1e3, rng.randint(3, 5)), t=[rng.uniform(200.0, 6000.0)])
                if rng.random() < 0.5:
                    c["p"].reverse()
        elif family == "cold":
            reac, of = cold_mixture(rng)
            kind = ("hp", "sp", "tp")[i % 3]
            p = [log_uniform(rng, 1e-3, 1e2)]
            if kind == "tp":
                t = spread(rng, 205.0, 500.0, rng.randint(4, 6))
                if rng.random() < 0.5:
                    t.reverse()
            else:
                t = [rng.uniform(205.0, 450.0)]  # the TP point whose h or s is assigned
            c = dict(kind=kind, reac=reac, of=of, p=p, t=t, assigned_from_tp=kind != "tp")
        elif family == "ions":
            first, second = rng.sample(SMALL, 2)
            c = dict(kind=rng.choice(("tp", "hp")), ions=True,
                     reac=[reactant("fuel", first, 100.0, 298.15), reactant("oxid", second, 100.0, 298.15)],
                     of=log_uniform(rng, 0.1, 30.0), p=[log_uniform(rng, 1e-3, 1e2)], t=[rng.uniform(3000.0, 6000.0)],
                     assigned_from_tp=True)
        elif family == "deton":
            fuel, oxid = rng.choice(sorted(WAVE_FUELS)), rng.choice(sorted(WAVE_OXIDANTS))
            phi = log_uniform(rng, 0.5, 2.0)
            o2_per_fuel, weight = WAVE_FUELS[fuel]
            c = dict(kind="det", reac=[reactant("fuel", fuel, 100.0, 298.15), reactant("oxid", oxid, 100.0, 298.15)],
                     of=o2_per_fuel * WAVE_OXIDANTS[oxid] / (phi * weight), p=[log_uniform(rng, 0.1, 10.0)],
                     t=[rng.uniform(250.0, 500.0)])
        elif family == "shock":
            gas = rng.choice(("Air", "Ar"))
            c = dict(kind="shock", reac=[reactant("oxid", gas, 100.0, 300.0)], of=None, p=[log_uniform(rng, 0.01, 1.0)],
                     t=[300.0], mach=sorted(rng.uniform(1.5, 4.0 if gas == "Air" else 3.5) for _ in range(2)),
                     reflected=rng.random() < 0.5)
        else:  # insert, only
            c = dict(kind=rng.choice(("tp", "hp")), reac=pair(rng, names, reactants), of=log_uniform(rng, 0.1, 30.0),
                     p=[log_uniform(rng, 1e-3, 1e3)], t=[rng.uniform(200.0, 3000.0)], pick=rng.random(),
                     keep=rng.uniform(0.5, 0.9), choice_seed=rng.randrange(1 << 30))
            if family == "insert":
                c["insert"] = True
            else:
                c["only"] = True
        c["family"] = family
        out.append(c)
    return out


def make_cases(n, seed):
    reactants = library_reactants()
    names = sorted(reactants)
    total = sum(FAMILIES.values())
    counts = {f: n * share // total for f, share in FAMILIES.items()}
    counts["single"] += n - sum(counts.values())
    cases = []
    for family, count in counts.items():
        cases += family_cases(family, count, seed, reactants, names)
    for i, c in enumerate(cases):
        c["id"] = i
    random.Random(seed).shuffle(cases)
    return cases


def describe(c):
    reac = " ".join(f"{r['role']} {r['name']} {r['unit']}={r['amount']:.6g} ({r['t']:g} K)" for r in c["reac"])
    flags = " ".join(f for f in ("ions", "insert", "only") if c.get(f))
    of = f" o/f={c['of']:.6g}" if c.get("of") is not None else ""
    ps = ",".join(f"{p:.6g}" for p in c["p"])
    ts = ",".join(f"{t:.6g}" for t in c["t"])
    waves = ""
    if c["kind"] == "shock":
        waves = " mach1=" + ",".join(f"{m:.6g}" for m in c["mach"]) + (" incd refl eq" if c["reflected"] else " incd eq")
    return (f"[{c['family']}] {c['kind'].upper()}{' ' + flags if flags else ''} {reac}{of} p={ps} bar t={ts} K"
            f"{waves}")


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
        self.waves = None  # the wave references' library, once a wave case needs it
        self.report = []

    def run(self, lines, directory=None):
        v = self.v
        directory = directory or self.dir
        path = os.path.join(directory, "case.inp")
        with open(path, "w", encoding="ascii") as f:
            f.write("\n".join(lines) + "\n")
        v.kio_comm.nlinesset[()] = 0
        for i, line in enumerate(lines, start=1):
            v.setinpline(i, line)
        out = os.path.join(directory, "case.out")
        if os.path.exists(out):
            os.remove(out)
        v.py_vorel(directory + "/", "case.inp", 1, 1)
        report = open(out, encoding="latin-1").read().splitlines() if os.path.exists(out) else []
        converged = (int(v.indx.npt[()]) >= 1 and any(r.lstrip().startswith(RESULTS) for r in report)
                     and not any("CALCULATIONS STOPPED" in r for r in report)
                     and math.isfinite(float(v.prtout.ttt[0])))
        messages = [r.strip() for r in report if MESSAGE.search(r)]
        if directory != self.dir:  # a wave: every point of the run's record converged
            import vorel

            cases = vorel.outcome()["cases"]
            points = [p for c in cases for p in c["points"]]
            self.report = report
            return bool(points) and all(p["status"] == "converged" for p in points), messages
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

    def lines(self, c, kind, extra, datasets=()):
        reac = "reac " + " ".join(f"{r['role']} {r['name']} {r['unit']}={r['amount']!r} t,k={r['t']!r}"
                                  for r in c["reac"])
        of = f" o/f={c['of']!r}" if c.get("of") is not None else ""
        ions = " ions" if c.get("ions") else ""
        # Lines end at column 132: each assigned list on a line of its own.
        return [f"prob {kind}{ions}{of}", *("   " + part for part in extra.split()), reac, *datasets, "outp short",
                "end"]

    @staticmethod
    def listed(values):
        return ",".join(repr(float(x)) for x in values)

    def selected(self):
        """The gases and condensed species the engine selected in its last run, and the
        elements."""
        v = self.v
        ng, ngc, nlm = int(v.indx.ng[()]), int(v.indx.ngc[()]), int(v.indx.nlm[()])
        names = [v.cdata.prod[j].tobytes().decode("latin-1").rstrip() for j in range(1, ngc + 1)]
        elements = [v.cdata.elmt[i].tobytes().decode().strip().upper() for i in range(nlm)]
        condensed = []
        for n in names[ng:]:
            if n not in condensed:
                condensed.append(n)
        return names[:ng], condensed, elements

    def datasets(self, c):
        """The insert or only dataset of the case, from the species a TP run at its first
        state selects; None when there is nothing to insert."""
        gases, condensed, elements = self.selected()
        rng = random.Random(c["choice_seed"])
        if c.get("insert"):
            return [f"insert {condensed[int(c['pick'] * len(condensed))]}"] if condensed else None
        keep = []
        for e in elements:  # every element's own atoms (or its simplest gas) stay
            own = [g for g in gases if set(self.formulas[g]) == {e}]
            if own:
                keep.append(min(own, key=lambda g: sum(self.formulas[g].values())))
        keep += [g for g in gases if g not in keep and rng.random() < c["keep"]]
        rows = [""]
        for name in keep + condensed:  # one dataset, its lines filled to 120 columns
            if len(rows[-1]) + len(name) + 1 > 115:
                rows.append("")
            rows[-1] += " " + name
        return ["only" + rows[0]] + ["    " + r for r in rows[1:]]

    def wave_library(self):
        """The test library of the wave references, written once into a folder of its own:
        its directory and gases."""
        if self.waves is None:
            from support import thermo_lib_writer as lib
            from support.thermp import burcat_gas

            directory = os.path.join(self.dir, "waves")
            os.makedirs(directory, exist_ok=True)
            gases = lib.standard_gases() + [burcat_gas("C2H4", "C2H4")]
            lib.write_library(os.path.join(directory, "thermo.lib"), gases, lib.standard_condensed(),
                              lib.standard_reactants())
            open(os.path.join(directory, "trans.lib"), "wb").close()
            self.waves = (directory, gases)
        return self.waves

    def wave_case(self, c):
        """A CJ detonation or a normal shock (incident, and reflected from it) in
        equilibrium on the wave references' library, against their solutions."""
        from support import thermo_lib_writer as lib
        from support import wave_reference as wr

        v = self.v
        directory, gases = self.wave_library()
        entries = {e.name.lstrip("*"): e for e in gases}
        entries["Air"] = lib.standard_reactants()[0]
        t1, p1 = c["t"][0], c["p"][0]
        reac = "reac " + " ".join(f"{r['role']} {r['name']} wt%=100 t,k={r['t']!r}" for r in c["reac"])
        try:
            if c["kind"] == "det":
                f, o = entries[c["reac"][0]["name"]], entries[c["reac"][1]["name"]]
                case = wr.Case(gases, [(f, 1.0 / wr.formula_weight(f)), (o, c["of"] / wr.formula_weight(o))])
            else:
                case = wr.Case(gases, [(entries[c["reac"][0]["name"]], 1.0)])
        except Exception as e:
            return dict(converged=False, messages=[], sweep_error=f"reference case: {type(e).__name__}: {e}"[:300])
        if c["kind"] == "det":
            lines = [f"prob det t,k={t1!r} p,bar={p1!r} o/f={c['of']!r}", reac, "outp siunit", "end"]
        else:
            sound = case.gas1(t1, p1)["a"]
            c["u1"] = [m * sound for m in c["mach"]]
            lines = [f"prob shock p,bar={p1!r} t,k={t1!r} incd eq" + (" refl eq" if c["reflected"] else ""),
                     "   u1=" + ",".join(f"{u:.6f}" for u in c["u1"]), reac, "outp siunit", "end"]
        ok, messages = self.run(lines, directory)
        result = dict(converged=ok, messages=messages, recoveries=[])
        if ok:
            result["engine"] = self.wave_points(c)
        try:
            result["cantera"] = self.wave_reference(case, c)
        except Exception as e:
            result["cantera_error"] = f"{type(e).__name__}: {e}"[:200]
        return result

    def wave_points(self, c):
        v = self.v
        t1, p1 = c["t"][0], c["p"][0]
        if c["kind"] == "det":
            m1 = float(v.inpt.wmix[()])
            p, t, m = float(v.prtout.ppp[0]) / p1, float(v.prtout.ttt[0]) / t1, float(v.prtout.wm[0]) / m1
            return [dict(p=p, t=t, m=m, rho=p * m / t, vel=float(v.rockt.sonvel[0]), mach=float(v.rockt.vmoc[0]))]
        starts = [k for k, line in enumerate(self.report) if line.startswith(" SHOCKED GAS (")]
        sections = [self.report[a:b] for a, b in zip(starts, starts[1:] + [len(self.report)])]

        def rows(section, label):
            line = next(l for l in section if l[:16] == " " + label.ljust(15))
            return [float(line[16 + 9 * k:25 + 9 * k]) for k in range((len(line) - 16) // 9)]

        out = []
        for k in range(len(c["u1"])):
            out.append(dict(p=rows(sections[0], "P, BAR")[k] / p1, t=rows(sections[0], "T, K")[k] / t1,
                            rho=rows(sections[0], "RHO2/RHO1")[k], u2=rows(sections[0], "U2, M/SEC")[k],
                            v2=rows(sections[0], "V2, M/SEC")[k]))
            if c["reflected"]:
                out.append(dict(p=rows(sections[1], "P, BAR")[k] / p1, t5=rows(sections[1], "T, K")[k],
                                speed=rows(sections[1], "U5, M/SEC")[k]))
        return out

    def wave_reference(self, case, c):
        t1, p1 = c["t"][0], c["p"][0]
        if c["kind"] == "det":
            cj = case.chapman_jouguet(t1, p1)
            return [{q: cj[q] for q in ("p", "t", "m", "rho", "vel", "mach")}]
        out = []
        for u1 in c["u1"]:
            incident = case.incident_shock(u1, t1, p1, "eq")
            out.append({q: incident[q] for q in ("p", "t", "rho", "u2", "v2")})
            if c["reflected"]:
                out.append(case.reflected_shock(incident, t1, p1, "eq"))
        return out

    def case(self, c):
        v = self.v
        kind = c["kind"]
        if kind in ("det", "shock"):
            return self.wave_case(c)
        p0, t0 = c["p"][0], c["t"][0]
        tp = f"p,bar={self.listed(c['p'])} t,k={self.listed(c['t'])}"
        self.recoveries = []
        datasets = ()
        needs_tp = kind != "tp" and (kind != "hp" or c.get("assigned_from_tp")) or c.get("insert") or c.get("only")
        if needs_tp:
            ok, messages = self.run(self.lines(c, "tp", f"p,bar={p0!r} t,k={t0!r}"))
            if not ok:  # an engine failure too: the reference is asked for that TP point
                result = dict(converged=False, messages=["(the TP point for the assigned values) " + m
                                                         for m in messages])
                try:
                    result["cantera"] = self.reference_in_time("tp", c, [(t0, p0)])
                except Exception as e:
                    result["cantera_error"] = f"{type(e).__name__}: {e}"[:200]
                return result
            s, h, vol = float(v.prtout.ssum[0]), float(v.prtout.hsum[0]), float(v.prtout.vlm[0])
            if c.get("insert") or c.get("only"):
                datasets = self.datasets(c)
                if datasets is None:
                    return dict(converged=False, messages=[], skipped="no condensed species to insert")
        if kind == "tp":
            extra = tp
        elif kind == "hp":
            extra = f"p,bar={p0!r}" + (f" h/r={h!r}" if c.get("assigned_from_tp") else "")
        else:
            extra = {"sp": f"p,bar={p0!r} s/r={s!r}", "tv": f"t,k={t0!r} v,cc/g={vol / 100.0!r}",
                     "uv": f"v,cc/g={vol / 100.0!r}", "sv": f"s/r={s!r} v,cc/g={vol / 100.0!r}"}[kind]
        ok, messages = self.run(self.lines(c, kind, extra, datasets))
        result = dict(converged=ok, messages=messages, recoveries=self.recoveries)
        self.recoveries = []
        points = self.points(c)
        if ok:
            npt = min(int(v.indx.npt[()]), len(points))
            result["engine"] = [self.engine_point(k) for k in range(1, npt + 1)]
            if npt < len(points):
                result.update(converged=False, lost=f"{npt} of {len(points)} points")
        try:
            result["cantera"] = self.reference_in_time(kind, c, points)
        except Exception as e:  # Cantera does not solve every state
            result["cantera_error"] = f"{type(e).__name__}: {e}"[:200]
        return result

    def points(self, c):
        """The assigned (T, P) of each point in the order the engine runs them."""
        return [(t, p) for p in c["p"] for t in c["t"]] if c["kind"] == "tp" else [(c["t"][0], c["p"][0])]

    def reference_in_time(self, kind, c, points):
        def expired(signum, frame):
            raise TimeoutError(f"no answer from the reference within {REFERENCE_LIMIT} s")

        previous = signal.signal(signal.SIGALRM, expired)
        signal.alarm(REFERENCE_LIMIT)
        try:
            return self.reference(kind, c, points)
        finally:
            signal.alarm(0)
            signal.signal(signal.SIGALRM, previous)

    def engine_point(self, k):
        v = self.v
        ng = int(v.indx.ng[()])
        en = v.comp.en[:ng, k - 1]
        names = [v.cdata.prod[j].tobytes().decode("latin-1").rstrip() for j in range(1, ng + 1)]
        total = float(en.sum())
        return dict(t=float(v.prtout.ttt[k - 1]), h=float(v.prtout.hsum[k - 1]), s=float(v.prtout.ssum[k - 1]),
                    wm=float(v.prtout.wm[k - 1]), x={n: float(e) / total for n, e in zip(names, en)})

    def reference(self, kind, c, points):
        """Cantera on the species the engine selected for this case, at each assigned state
        the engine was given, in the engine's mass basis: a list with one entry per point,
        each the reference's state or the reason it is not counted as solved. The element
        totals come from the reactants' own formulas: an equilibrium that changed its
        components leaves inpt.b0p (like miscr.a) in another basis."""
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
        weight = {e.upper(): float(v.miscr.atwt[i]) for i, e in enumerate(elements)}

        def atoms(name):
            formula = self.formulas[name]
            return [formula.get(e.upper(), 0.0) for e in elements], \
                sum(n * weight.get(e.upper(), 0.0) for e, n in formula.items())

        if c.get("of") is not None:  # per kg of each side, mixed by O/F
            sides = {}
            for r in c["reac"]:
                a, m = atoms(r["name"])
                sides[r["role"]] = [x / m for x in a]
            oxf = float(v.inpt.oxf[0])
            b0 = [(oxf * o + f) / (1.0 + oxf) for o, f in zip(sides["oxid"], sides["fuel"])]
        else:  # moles of each reactant
            total_mass = sum(r["amount"] * atoms(r["name"])[1] for r in c["reac"])
            b0 = [sum(r["amount"] * atoms(r["name"])[0][i] for r in c["reac"]) / total_mass for i in range(nlm)]
        mass = sum(b * ct.Element(cr._cantera_element(e)).weight for b, e in zip(b0, elements))
        ref = cr.Reference([b / mass for b in b0])
        mr, th = v.miscr, v.therm
        top = float(th.tg[3])
        vol = float(v.inpt.v[0])
        out = []
        for t, p in points:
            args = {"tp": dict(t=t, p=p), "hp": dict(h=float(mr.hsub0[()]) / mass, p=p),
                    "sp": dict(s=float(mr.s0[()]) / mass, p=p), "tv": dict(t=t, v=vol / mass),
                    "uv": dict(h=float(mr.hsub0[()]) / mass, v=vol / mass),
                    "sv": dict(s=float(mr.s0[()]) / mass, v=vol / mass)}[kind]
            try:
                res = cr.on_temperature(ref, kind[0], args[kind[0]], args["p"], float(th.tg[0]), min(top, 6000.0)) \
                    if kind in ("hp", "sp") else None
                res = res or ref.equilibrate(kind.upper(), **args)
            except Exception as e:
                out.append(dict(unsolved=f"{type(e).__name__}: {e}"[:200]))
                continue
            why = unsolved(kind, args, res, float(th.tg[0]), top)
            if why:
                out.append(dict(unsolved=why))
                continue
            out.append(dict(t=res["T"], h=res["h"] * mass, s=res["s"] * mass, wm=res["wm"] / mass,
                            x={k: float(x) for k, x in res["X"].items()}))
        return out


def unsolved(kind, args, res, lowest, top):
    """Why the reference's answer does not count as a solution (None when it does): a
    temperature outside the species data, or an assigned value it does not meet."""
    if not all(math.isfinite(res[q]) for q in ("T", "h", "s", "wm")):
        return "no finite solution"
    if not lowest <= res["T"] <= top:
        return f"T = {res['T']:.6g} K, outside the data's {lowest:g}-{top:g} K"
    scale = max(abs(res["h"]), res["T"] * res["ngas"])
    if kind in ("hp", "uv"):
        got = res["h"] if kind == "hp" else res["u"]
        if abs(got - args["h"]) > 1e-7 * scale:
            return f"h/R {got:.10g} where {args['h']:.10g} is assigned"
    if kind in ("sp", "sv") and abs(res["s"] - args["s"]) > 1e-7 * max(abs(args["s"]), res["ngas"]):
        return f"s/R {res['s']:.10g} where {args['s']:.10g} is assigned"
    if kind in ("tv", "uv", "sv") and abs(res["lnv"] - math.log(args["v"] * 1e-5 * GAS_CONSTANT / 8314.51)) > 1e-6:
        return "the assigned volume is not met"
    return None


WAVE_TOLERANCE = 5e-4  # relative: the wave values come from the report's printed digits


def agrees(kind, eng, ref):
    """None when the points agree, else the first quantity that does not."""
    if kind in ("det", "shock"):
        for q, want in ref.items():
            if not math.isclose(eng[q], want, rel_tol=WAVE_TOLERANCE):
                return f"{q} {eng[q]:.6g} vs {want:.6g}"
        return None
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
    ap.add_argument("--seed", type=int, default=26)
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
    skipped = [i for i, r in results.items() if "skipped" in r]
    silent = [i for i, r in results.items() if not r["converged"] and not r["messages"] and "outcome" not in r
              and "sweep_error" not in r and "skipped" not in r and "lost" not in r]
    sweep_errors = [i for i, r in results.items() if "sweep_error" in r]
    # A case the reference solves: every one of its points inside the data and meeting
    # its assigned value.
    solved = [i for i, r in results.items() if r.get("cantera") and not any("unsolved" in x for x in r["cantera"])]
    unanswered = {i: (r.get("cantera_error") or next((x["unsolved"] for x in r.get("cantera", []) if "unsolved" in x),
                                                     "no reference")) for i, r in results.items()
                  if i not in solved and i not in skipped and "outcome" not in r}
    both = [i for i in solved if results[i]["converged"]]
    disagree = {}
    for i in both:
        r = results[i]
        for k, (eng, ref) in enumerate(zip(r["engine"], r["cantera"]), start=1):
            d = agrees(by_id[i]["kind"], eng, ref)
            if d:
                disagree[i] = f"point {k}: {d}" if len(r["engine"]) > 1 else d
                break
    fails_cantera_solves = [i for i in solved if not results[i]["converged"]]

    print(f"cases {n}, seed {a.seed}, {time.monotonic() - started:.0f} s"
          + (", through the command's recovery" if a.recover else ""))
    if a.recover:
        rec = [i for i, r in results.items() if any(x.get("recovered") for x in r.get("recoveries", []))]
        inserted = {}
        for i in rec:
            for x in results[i]["recoveries"]:
                if x.get("recovered"):
                    key = " ".join(x["inserted"]) or "(alone)"
                    inserted[key] = inserted.get(key, 0) + 1
        print(f"recovered {len(rec)}; inserted: "
              + ", ".join(f"{k} {v}" for k, v in sorted(inserted.items(), key=lambda kv: -kv[1])))
    print(f"converged {len(converged)} ({100.0 * len(converged) / n:.1f}%); ended with failure messages "
          f"{n - len(converged) - len(crashed) - len(hung) - len(silent) - len(sweep_errors) - len(skipped)}; "
          f"crashed {len(crashed)}; timed out {len(hung)}; failed without a message {len(silent)}; "
          f"sweep errors {len(sweep_errors)}; nothing to insert {len(skipped)}")
    good = len(both) - len(disagree)
    print(f"of the {len(solved)} cases the reference solves, {len(both)} converge and {good} agree "
          f"({100.0 * good / max(len(solved), 1):.2f}%)")
    families = sorted({c["family"] for c in cases}, key=list(FAMILIES).index)
    for family in families:
        for kind in KINDS:
            ids = [c["id"] for c in cases if c["kind"] == kind and c["family"] == family]
            if not ids:
                continue
            conv = sum(1 for i in ids if results[i]["converged"])
            sv = [i for i in ids if i in solved]
            ag = sum(1 for i in sv if i in both and i not in disagree)
            print(f"  {family} {kind.upper()}: {len(ids)} cases, converged {conv}; the reference solves {len(sv)}, "
                  f"converged and agree {ag}")
    for title, ids in (("crashed", crashed), ("timed out", hung), ("failed without a message", silent),
                       ("sweep errors", sweep_errors)):
        for i in sorted(ids):
            print(f"{title}: {describe(by_id[i])} {results[i].get('stderr') or results[i].get('sweep_error', '')}")
    print(f"disagreements ({len(disagree)}):")
    for i in sorted(disagree):
        print(f"  {describe(by_id[i])}: {disagree[i]}")
    print(f"cases the engine fails and the reference solves ({len(fails_cantera_solves)}):")
    for i in sorted(fails_cantera_solves):
        m = results[i]["messages"]
        print(f"  {describe(by_id[i])}: {results[i].get('lost', '')} {m[-1] if m else ''}")
    print(f"cases the reference does not answer ({len(unanswered)}):")
    for i in sorted(unanswered):
        print(f"  {describe(by_id[i])}: {unanswered[i]}")
    return 1 if crashed or hung or silent else 0


if __name__ == "__main__":
    sys.exit(main())
