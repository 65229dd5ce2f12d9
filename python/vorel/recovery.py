"""Recovery of failed points: a case whose point failed is run again with condensed
species inserted, and the points a failed first point cut off are run as cases of their
own, along the lists of ratios, pressures and temperatures as the engine's reader takes
them from the case's prob dataset (the reader is asked which label gives each list and
how many points it holds; vorel.keywords splits the input and writes the runs' inputs).
The engine's own second attempts (a carried point tried again from a fresh estimate, a
fresh gas phase, a bracketing scan) run in every run; the recovery adds what only a new
run can: inserts. For the command (vorel run) it runs beside the user's run, each from an
input file of its own (CASE-recoveryN.inp, with its report CASE-recoveryN.out), and each
is told in the run's result: what failed, what was tried and what came of it. For
vorel.equilibrium(recover=True) it solves the failed rows again through the batch
(recover_rows), with the same candidates and the same order of tries.

Which points are recovered: those that failed with the iteration limit, a singular
matrix, or the low-temperature message (kinds "iteration_limit", "singular_matrix",
"insert_needed"), and every point a failed point left unreached.

Which condensed species are inserted (the free-energy test, on g/RT from the engine's own
species functions for the case it ran): the condensed products the engine selected for
the case (its elements, its only and omit lists), each at the
temperatures in question (the point's temperature when it is assigned; otherwise the
point's starting temperature and 200 to 4000 K in steps of 100 K) and the point's pressure:

  - the species' temperature interval must hold the temperature (the library gives each
    phase the interval in which it is the stable one);
  - among the condensed phases of one formula, only the one of lowest g/RT counts;
  - it must lie below its own vapour: g_c/RT < g_v/RT + ln(P/1 bar), with g_v the lowest
    of the library's gases of the same formula (a phase with no gas of its formula passes
    on the first two tests alone).

Candidates are ranked by how many of the temperatures they pass, then by how far they lie
below their vapour, and tried one at a time (the first three), then all together; the
first attempt in which every point of the case converges is kept, else the one that
converges most points, if it converges more than the original. An attempt whose results
hold an inserted phase at a temperature outside every interval of its data does not
count (the engine keeps an inserted phase where its own test would not have added it).
"""

from __future__ import annotations

import math
import os

from vorel.keywords import case_lines, problem_groups, problem_lines, split_cases
from vorel.kinds import ASSIGNED, KINDS, RECOVERABLE

SINGLE_TRIES = 3           # candidates tried one at a time
SCAN_TEMPERATURES = [200.0 + 100.0 * k for k in range(39)]  # 200..4000 K, when T is not assigned
MAX_RUNS = 24              # recovery runs for one case of the user's input, at most
RECOVERED_PROBLEMS = tuple(name for name, k in KINDS.items() if k.recovered)


# ---------------------------------------------------------------- the species library text

_library: dict = {}


def library_species(path):
    """The product species of a library text: {name: (formula, condensed, intervals)}, the
    formula a sorted tuple of (element, atoms), each interval (t_low, t_high, a1..a7, b1,
    b2) of the nine-coefficient form."""
    from vorel import library

    key = (path, os.path.getmtime(path))
    if key in _library:
        return _library[key]
    with open(path, encoding="ascii", errors="replace") as f:
        lines = f.read().splitlines()
    species = {}
    for entry in library.entries(lines):
        if entry.reactant_only:
            break
        formula = tuple(sorted((symbol.upper(), atoms) for symbol, atoms in entry.formula))
        intervals = [(lo, hi, list(c[:7]), c[7], c[8]) for lo, hi, c in entry.intervals]
        species[entry.name] = (formula, entry.condensed, intervals)
    _library.clear()
    _library[key] = species
    return species


def g_over_rt(intervals, t):
    """g/RT of a species at t, None outside its intervals."""
    for lo, hi, a, b1, b2 in intervals:
        if lo <= t <= hi:
            ln = math.log(t)
            h = (-a[0] / t**2 + a[1] * ln / t + a[2] + a[3] * t / 2 + a[4] * t**2 / 3 + a[5] * t**3 / 4
                 + a[6] * t**4 / 5 + b1 / t)
            s = (-a[0] / (2 * t**2) - a[1] / t + a[2] * ln + a[3] * t + a[4] * t**2 / 2 + a[5] * t**3 / 3
                 + a[6] * t**4 / 4 + b2)
            return h - s
    return None


def engine_g_over_rt(temperatures):
    """g/RT of every product the engine holds for the case it ran last, through its own
    species functions (cphs for the gases, allcon for every condensed phase) at each of
    the temperatures: {t: {name: g/RT}}, a condensed phase only where its interval holds
    t (the lowest of its entries there). The engine's temperature is put back after."""
    import py_vorel

    from vorel import _runner

    ix, th, mr = py_vorel.indx, py_vorel.therm, py_vorel.miscr
    out = {}
    with _runner._lock:
        ng, ngc = int(ix.ng[()]), int(ix.ngc[()])
        names = [bytes(py_vorel.cdata.prod[j]).decode("latin-1").strip() for j in range(1, ngc + 1)]
        kept = float(mr.tt[()]), float(mr.tln[()])
        try:
            for t in temperatures:
                mr.tt[()], mr.tln[()] = t, math.log(t)
                py_vorel.cphs()
                py_vorel.allcon()
                g = {}
                for j, name in enumerate(names):
                    if j >= ng and not th.temp[0, j - ng] <= t <= th.temp[1, j - ng]:
                        continue
                    value = float(th.h0[j] - th.s[j])
                    g[name] = min(value, g.get(name, value))
                out[t] = g
        finally:
            mr.tt[()], mr.tln[()] = kept
    return out


def stable_condensed(products, species, temperatures, p_bar, g=None):
    """The condensed products that pass the free-energy test (see the module's text),
    best first. g: {t: {name: g/RT}} of the products (engine_g_over_rt); without it g/RT
    comes from the library text's intervals."""
    ln_p = math.log(p_bar) if p_bar and p_bar > 0 else 0.0
    passes = {}
    for t in temperatures:
        def g_of(name, intervals):
            return g[t].get(name) if g is not None else g_over_rt(intervals, t)

        lowest = {}  # formula: (g/RT, name) of the lowest condensed phase in its interval
        for name in products:
            formula, condensed, intervals = species.get(name, ((), False, []))
            value = g_of(name, intervals) if condensed else None
            if value is not None and (formula not in lowest or value < lowest[formula][0]):
                lowest[formula] = (value, name)
        for formula, (value, name) in lowest.items():
            vapour = [g_of(n, iv) for n, (f, c, iv) in species.items() if not c and f == formula]
            vapour = [v for v in vapour if v is not None]
            margin = value - (min(vapour) + ln_p) if vapour else 0.0
            if margin < 0.0 or not vapour:
                count, best = passes.get(name, (0, 0.0))
                passes[name] = (count + 1, min(best, margin))
    return sorted(passes, key=lambda n: (-passes[n][0], passes[n][1], n))


# ---------------------------------------------------------------- the lists the engine reads


def _read_counts(groups):
    """The counts of the point lists the engine's reader takes from a prob dataset of
    these groups: {"ratio": mixture ratios, "p": pressures or densities, "t":
    temperatures}. Only the reader runs (no reactants, no problem: the case it reads
    ends at its reactants), with no report; the engine's problem values are this read's
    afterwards, which the next run reads anew."""
    import py_vorel

    from vorel import _runner

    lines = problem_lines(groups) + ["end"]
    io, ix = py_vorel.kio_comm, py_vorel.indx
    with _runner._lock:
        kept = int(io.makeio[()]), int(io.nline[()]), int(io.nlinesset[()]), int(py_vorel.reactn.nreac[()])
        try:
            io.makeio[()] = 0
            for i, line in enumerate(lines, start=1):
                py_vorel.setinpline(i, line)
            io.nlinesset[()], io.nline[()] = len(lines), 0
            py_vorel.reactn.nreac[()] = 0
            py_vorel.input(1, 1, _blank_inserts())
            return {"ratio": int(ix.nof[()]), "p": int(ix.np[()]), "t": int(ix.nt[()])}
        finally:
            io.makeio[()], io.nline[()], io.nlinesset[()], py_vorel.reactn.nreac[()] = kept


def _blank_inserts():
    """An empty insert list of the engine's size."""
    from vorel import _runner

    return [""] * _runner.capacity("inserts")


def point_lists(groups):
    """Which group of a prob dataset gives each list of its points, as the engine's reader
    takes them: {"ratio" | "p" | "t": (index of the group or None, count)}. A group
    feeds the list whose count moves when the group holds one number more (or, for a list
    at its limit or past it, only its first number); a list no group feeds keeps the
    reader's default count."""
    counts = _read_counts(groups)
    lists = {kind: (None, count) for kind, count in counts.items()}
    for k, (label, numbers) in enumerate(groups):
        if not numbers:
            continue
        changes = [numbers + numbers[-1:]] + ([numbers[:1]] if len(numbers) > 1 else [])
        for changed in changes:
            trial = [list(g) for g in groups]
            trial[k] = [label, changed]
            moved = [kind for kind, count in _read_counts(trial).items() if count != counts[kind]]
            if moved:
                for kind in moved:
                    lists[kind] = (k, counts[kind])
                break
    return lists


# ---------------------------------------------------------------- running and judging


def converged(case_record):
    return sum(p["status"] == "converged" for p in case_record["points"])


def failed_points(case_record):
    return [p for p in case_record["points"] if p["status"] == "failed"]


def needs_recovery(case_record):
    """True when the case lost points to a recoverable failure (or never reached some)."""
    if not case_record["run"] or case_record["problem"] not in RECOVERED_PROBLEMS:
        return False
    if case_record.get("rejected"):  # an input no problem can mean: nothing to recover
        return False
    lost = [p for p in case_record["points"] if p["status"] != "converged"]
    return any(p["kind"] in RECOVERABLE for p in lost)


class Runner:
    """Runs recovery inputs beside the user's case, numbering them."""

    def __init__(self, directory, myfile, run_engine, library_text):
        self.directory, self.myfile = directory, myfile
        self.base = myfile.split(".")[0] if "." in myfile else myfile
        self.run_engine = run_engine
        self.library_text = library_text
        self.count = 0       # recovery inputs written, numbering them
        self.case_runs = 0   # runs for the case being recovered

    def spent(self):
        return self.case_runs >= MAX_RUNS

    def run(self, lines):
        """Runs one case; returns (record of its case or None, input name, report name)."""
        self.count += 1
        self.case_runs += 1
        name = f"{self.base}-recovery{self.count}.inp"
        with open(os.path.join(self.directory, name), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        record = self.run_engine(self.directory, name)
        out = os.path.join(self.directory, name.split(".")[0] + ".out")
        case = record["cases"][0] if record["cases"] and not record["fatal"] else None
        return case, os.path.join(self.directory, name), out

    def condensed_in_results(self):
        """The condensed species present in the results of the engine's last run."""
        import py_vorel

        ng, ngc = int(py_vorel.indx.ng[()]), int(py_vorel.indx.ngc[()])
        npt = max(int(py_vorel.indx.npt[()]), 1)
        en, prod = py_vorel.comp.en, py_vorel.cdata.prod
        names = []
        for j in range(ng + 1, ngc + 1):  # prod is indexed from 0 as the engine's, en from 1
            name = bytes(prod[j]).decode("latin-1").strip()
            if name not in names and any(en[j - 1, k] > 0.0 for k in range(min(npt, en.shape[1]))):
                names.append(name)
        return names

    def beyond_ranges(self, species):
        """The condensed species of the last run's results held at a temperature outside
        every interval of their data, as (name, T): an insert can keep a phase there."""
        import py_vorel

        ng, ngc = int(py_vorel.indx.ng[()]), int(py_vorel.indx.ngc[()])
        npt = min(max(int(py_vorel.indx.npt[()]), 0), py_vorel.comp.en.shape[1])
        en, prod, ttt = py_vorel.comp.en, py_vorel.cdata.prod, py_vorel.prtout.ttt
        out = []
        for j in range(ng + 1, ngc + 1):
            name = bytes(prod[j]).decode("latin-1").strip()
            intervals = species.get(name, ((), False, []))[2]
            for k in range(npt):
                t = float(ttt[k])
                if en[j - 1, k] > 0.0 and t > 0.0 and not any(lo <= t <= hi for lo, hi, *_ in intervals):
                    out.append((name, t))
        return out

    def products(self):
        """The condensed products and elements the engine selected in its last run."""
        import py_vorel

        ng, ngc = int(py_vorel.indx.ng[()]), int(py_vorel.indx.ngc[()])
        prod = py_vorel.cdata.prod
        names = [bytes(prod[j]).decode("latin-1").strip() for j in range(ng + 1, ngc + 1)]
        return names


def summary(case_record):
    return {"converged": converged(case_record), "points": len(case_record["points"]),
            "assigned": case_record["points_assigned"],
            "failed": [point_brief(p) for p in case_record["points"] if p["status"] != "converged"],
            "warnings": warnings_of(case_record)}


def warnings_of(case_record):
    """The warnings of a case's run, each with its point's number (None for the case's)."""
    said = [{"point": None, "text": w["text"]} for w in case_record.get("warnings", [])]
    return said + [{"point": p["number"], "text": w["text"]}
                   for p in case_record["points"] for w in p.get("warnings", [])]


def point_brief(p):
    said = [m for m in p["messages"] if m["kind"] == p["kind"]] or p["messages"]
    return {"number": p["number"], "ratio": p["ratio"], "ip": p["ip"], "it": p["it"], "t": p["t"], "p": p["p"],
            "status": p["status"], "kind": p["kind"], "text": said[-1]["text"] if said else ""}


def try_inserts(runner, datasets, case_record, prob=None, alone=None):
    """Runs the case again with the free-energy test's candidates inserted; returns a list
    of attempts (dicts) and the best one (or None). alone: the run of the case by itself
    when it has been made already (the engine's state is still that run's)."""
    solo, inp, out = alone or runner.run(case_lines(datasets, prob=prob))
    attempts = [{"inserted": [], "input": inp, "report": out, "result": summary(solo) if solo else None}]
    if solo is None:
        return attempts, None
    if converged(solo) == max(solo["points_assigned"], len(solo["points"])):
        return attempts, attempts[0]  # alone it converges: nothing to insert
    products = runner.products()
    species = library_species(runner.library_text)
    lost = [p for p in solo["points"] if p["status"] != "converged"] or solo["points"][-1:]
    first = lost[0] if lost else None
    temps = [first["t"]] if first and KINDS.get(solo["problem"]) is not None and KINDS[solo["problem"]].assigned_t else \
        ([first["t"]] if first and first["t"] > 0 else []) + SCAN_TEMPERATURES
    candidates = stable_condensed(products, species, temps, first["p"] if first else 1.0,
                                  g=engine_g_over_rt(temps))
    tries = [[c] for c in candidates[:SINGLE_TRIES]]
    if len(candidates) > 1:
        tries.append(candidates[:8])
    best, best_score = None, converged(case_record)
    for names in tries:
        if runner.spent():
            break
        rec, inp, out = runner.run(case_lines(datasets, inserts=names, prob=prob))
        attempt = {"inserted": names, "input": inp, "report": out, "result": summary(rec) if rec else None}
        attempts.append(attempt)
        if rec is None:
            continue
        attempt["result"]["condensed"] = runner.condensed_in_results()
        beyond = runner.beyond_ranges(species)
        if beyond:  # not a result the species data hold: the attempt does not count
            attempt["result"]["beyond_range"] = [f"{n} at {t:.2f} K" for n, t in beyond]
            continue
        score = converged(rec)
        if score > best_score:
            best, best_score = attempt, score
        if score == max(rec["points_assigned"], len(rec["points"])) and not failed_points(rec):
            break
    return attempts, best


def recover_rows(table, retry, assigned_t, library_text, groups=None):
    """Recovery of an interface table whose points were solved in one engine call (the
    engine's state still that call's): the rows that failed with a recoverable kind are
    solved again with the free-energy test's candidates inserted, one at a time (the
    first three), then together, each try on the rows still failed. retry(rows, inserts)
    solves the table's rows of those indices again with those inserts and returns their
    table, a row for each. groups: lists of rows solved together (a rocket's stations of
    one chamber, each from the one before), lost and recovered together; each row alone
    when None. A group counts as recovered when its first row converged, none failed with
    a recoverable kind and none holds an inserted phase outside the temperature intervals
    of its data. Returns the table (the recovered rows in place, with the column
    "inserted") and one account per try: inserted, rows, recovered."""
    import pandas as pd

    groups = [[i] for i in range(len(table))] if groups is None else [list(g) for g in groups]
    failing = [status == "failed" and kind in RECOVERABLE for status, kind in zip(table["status"], table["kind"])]
    lost = [g for g in groups if any(failing[i] for i in g)]
    table = table.copy()
    table["inserted"] = ""
    if not lost:
        return table, []
    import py_vorel

    ng, ngc = int(py_vorel.indx.ng[()]), int(py_vorel.indx.ngc[()])
    products = [bytes(py_vorel.cdata.prod[j]).decode("latin-1").strip() for j in range(ng + 1, ngc + 1)]
    species = library_species(library_text)
    first = table.iloc[next(i for g in lost for i in g if failing[i])]
    t0 = float(first["t_K"]) if "t_K" in table.columns else math.nan
    p0 = float(first["p_bar"]) if "p_bar" in table.columns and math.isfinite(first["p_bar"]) else 1.0
    temps = [t0] if assigned_t else ([t0] if math.isfinite(t0) and t0 > 0 else []) + SCAN_TEMPERATURES
    candidates = stable_condensed(products, species, temps, p0, g=engine_g_over_rt(temps))
    tries = [[c] for c in candidates[:SINGLE_TRIES]] + ([candidates[:8]] if len(candidates) > 1 else [])

    def beyond_data(row, names):
        t = float(row["t_K"])
        return [n for n in names if row.get("x_" + n, 0.0) > 0.0
                and not any(lo <= t <= hi for lo, hi, *_ in species.get(n, ((), False, []))[2])]

    def recovered_group(rows, names):
        return (rows[0]["status"] == "converged"
                and not any(r["status"] == "failed" and r["kind"] in RECOVERABLE for r in rows)
                and not any(r["status"] == "converged" and beyond_data(r, names) for r in rows))

    accounts = []
    for names in tries:
        if not lost:
            break
        flat = [i for g in lost for i in g]
        got = retry(flat, names).reset_index(drop=True)
        at = dict(zip(flat, range(len(flat))))
        recovered = []
        for group in lost:
            rows = [got.iloc[at[i]] for i in group]
            if not recovered_group(rows, names):
                continue
            for i, row in zip(group, rows):
                for column in got.columns:
                    if column not in table.columns:
                        # a new species column: 0 in the rows with results
                        table[column] = [0.0 if s != "failed" else math.nan for s in table["status"]]
                    table.at[i, column] = row[column]
                for column in table.columns:
                    if column.startswith("x_") and column not in got.columns:
                        table.at[i, column] = 0.0 if row["status"] != "failed" else math.nan
                table.at[i, "inserted"] = " ".join(names)
            recovered.append(group)
        accounts.append({"inserted": names, "rows": flat, "recovered": [i for g in recovered for i in g]})
        lost = [g for g in lost if g not in recovered]
    species_columns = sorted(c for c in table.columns if c.startswith("x_"))
    others = [c for c in table.columns if not c.startswith("x_")]
    return pd.DataFrame(table[others + species_columns]), accounts


def remaining_cases(datasets, case_record):
    """The points a failed point cut off, as prob datasets of cases of their own: after
    the failed point (ratio r, pressure i, temperature j) come the later temperatures of
    (r, i), the later pressures of r, and the later ratios, in the lists as the engine's
    reader took them from the case's prob dataset. Returns [(prob lines, what)]."""
    prob = next((lines for key, lines in datasets if key == "prob"), None)
    stop = next((p for p in case_record["points"] if p["status"] == "failed"), None)
    if prob is None or stop is None:
        return []
    groups = problem_groups(prob)
    lists = point_lists(groups)
    at = {"ratio": stop["ratio"], "p": stop["ip"], "t": stop["it"]}

    def subset(choice):
        gs = [[label, list(numbers)] for label, numbers in groups]
        for kind, (lo, hi) in choice.items():
            k, count = lists[kind]
            if k is not None:  # the numbers past the list's count were never points
                gs[k][1] = groups[k][1][lo:count if hi is None else hi]
        return gs

    out = []
    plans = [({"ratio": (at["ratio"] - 1, at["ratio"]), "p": (at["p"] - 1, at["p"]), "t": (at["t"], None)}, "t"),
             ({"ratio": (at["ratio"] - 1, at["ratio"]), "p": (at["p"], None)}, "p"),
             ({"ratio": (at["ratio"], None)}, "ratio")]
    for choice, grows in plans:
        if lists[grows][0] is None or at[grows] >= lists[grows][1]:
            continue  # nothing after the failed point along this dimension
        out.append((problem_lines(subset(choice)), choice))
    return out


def recover_case(runner, datasets, case_record, depth=0):
    """The recovery of one case; returns its account (a dict)."""
    account = {"case": case_record["number"], "name": case_record["name"], "problem": case_record["problem"],
               "failed": [point_brief(p) for p in case_record["points"] if p["status"] != "converged"],
               "unreached": max(case_record["points_assigned"] - len(case_record["points"]), 0),
               "attempts": [], "remaining": [], "recovered": False}
    attempts, best = try_inserts(runner, datasets, case_record)
    account["attempts"] = attempts
    chosen = best or attempts[0]
    result = chosen["result"]
    if result and not result["failed"] and result["converged"] >= max(result["assigned"], result["points"]):
        account["recovered"] = True
        account["inserted"] = chosen["inserted"]
        account["report"] = chosen["report"]
        return account
    # No insert brought the whole case through: run the points the failure cut off.
    account["inserted"] = best["inserted"] if best else []
    account["report"] = best["report"] if best else None
    # the cut-off points of an assigned-state grid run as cases of their own; a rocket's
    # stations cannot run without their chamber
    if depth == 0 and account["unreached"] and case_record["problem"] in ASSIGNED:
        for prob, choice in remaining_cases(datasets, case_record):
            if runner.spent():
                break
            rec, inp, out = runner.run(case_lines(datasets, prob=prob))
            part = {"points": {k: [v[0] + 1, v[1]] for k, v in choice.items()}, "input": inp, "report": out,
                    "result": summary(rec) if rec else None, "inserted": []}
            part["attempts"] = []
            if rec is not None and needs_recovery(rec):
                sub, sub_best = try_inserts(runner, datasets, rec, prob=prob, alone=(rec, inp, out))
                part["attempts"] = sub[1:]
                if sub_best is not None and sub_best["result"] and sub_best["result"]["converged"] > converged(rec):
                    part.update(inserted=sub_best["inserted"], input=sub_best["input"], report=sub_best["report"],
                                result=sub_best["result"])
            account["remaining"].append(part)
    return account


def recover(directory, myfile, record, run_engine, library_text):
    """Recovers every case of the run whose points failed recoverably; returns the list of
    accounts (see vorel.run)."""
    cases = [c for c in record["cases"] if needs_recovery(c)]
    if not cases or record["fatal"]:
        return []
    with open(os.path.join(directory, myfile), encoding="latin-1") as f:
        lines = f.read().splitlines()
    split = split_cases(lines)
    accounts = []
    runner = Runner(directory, myfile, run_engine, library_text)
    for c in cases:
        if split is None or c["number"] > len(split):
            accounts.append({"case": c["number"], "name": c["name"], "problem": c["problem"],
                             "failed": [point_brief(p) for p in c["points"] if p["status"] != "converged"],
                             "unreached": 0, "attempts": [], "remaining": [], "recovered": False,
                             "inserted": [], "report": None,
                             "why_not": "the input compiles a library: its cases are not run apart"})
            continue
        runner.case_runs = 0
        accounts.append(tidy(recover_case(runner, split[c["number"] - 1], c)))
    return accounts


def tidy(account):
    """Removes the files of the attempts the account does not point to (their results stay
    in it, with input and report None)."""
    kept = {account.get("report")} | {part["report"] for part in account["remaining"]}
    attempts = account["attempts"] + account["remaining"]
    attempts += [a for part in account["remaining"] for a in part.get("attempts", [])]
    for attempt in attempts:
        if attempt["report"] in kept:
            continue
        for key in ("input", "report"):
            if attempt[key] and os.path.exists(attempt[key]):
                os.remove(attempt[key])
            attempt[key] = None
    return account
