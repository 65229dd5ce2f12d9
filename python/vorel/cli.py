"""The vorel command: runs an input file on the bundled species library.

    vorel run CASE.inp      compile the library beside the case when needed, run the case
    vorel compile [DIR]     compile the library into DIR/thermo.lib (DIR: the current one)
    vorel plot T.csv X Y    plot columns of a result table into a PNG

Whether a run worked is read from the engine's record of the run (vorel.outcome()), not
from the report's text. A case whose points fail with the iteration limit, a singular
matrix or the low-temperature message is run again with condensed species inserted, and
the points a failed first point cut off as cases of their own (vorel.recovery; off with
--no-recover); every recovery and every warning of the run is said on standard error. Exit statuses: 0 every case ran and every point converged;
1 the run failed (see FAILED below); 2 the command line is wrong; 3 the run is
incomplete: there are results, but points were lost or cases skipped.

The bundled library is the text python/vorel/data/thermo.inp (built from the Burcat &
Ruscic database, see data/README.md). The engine compiles it through its own ther
dataset; "thermo.lib" is compiled again when it is missing, older than the text or no
whole library (see library_date), in a private folder and renamed into place. The
bundled transport library data/trans.inp is compiled into "trans.lib" in the same run
(its tran dataset follows the species library text), under the same rule.
"""

from __future__ import annotations

import argparse
import os
import sys

from vorel import kinds
from vorel._runner import (LIBRARY_TEXT, CommandError, check_writable, compile_library, directory_lock, engine,
                           library_date, messages, needs_compile, report_name, run_engine)

COMPLETE, FAILED, USAGE, INCOMPLETE = 0, 1, 2, 3
STATUSES = f"""exit status:
  {COMPLETE}  every case ran and every point converged (in the run, or in its recovery)
  {FAILED}  the run failed: a missing case, a directory that cannot be written, a library
     that does not compile, an error that ended the run, or no results at all
  {USAGE}  the command line is wrong
  {INCOMPLETE}  the run is incomplete: there are results, but points were lost (failed, or
     stopped outside the species data's temperature range, or never reached) or cases
     were skipped; each such case is named on standard error with the engine's message"""

class Incomplete(Exception):
    """A run with results that lost points or skipped cases: one line per such case."""

    def __init__(self, lines):
        super().__init__("\n".join(lines))
        self.lines = lines
        self.out = self.plot = None  # the report and plot file written all the same


def with_hint(text, kind, problem="", frozen=False):
    said = kinds.hint(kind, problem, frozen)
    return f"{text}; {said}" if said else text


def case_label(c):
    return f"case {c['number']}" + (f" ({c['name']})" if c["name"] else "")


def numbers(values):
    """1, 2, 3, 5 as '1-3, 5'."""
    runs = []
    for v in values:
        if runs and v == runs[-1][1] + 1:
            runs[-1][1] = v
        else:
            runs.append([v, v])
    return ", ".join(str(a) if a == b else f"{a}-{b}" for a, b in runs)


def case_problem(c):
    """What went wrong in a case, in a few words and the engine's message; None when
    nothing did."""
    if not c["run"]:
        return f"{case_label(c)} skipped: {with_hint(messages(c['messages']), c['messages'][0]['kind'])}" \
            if c["messages"] else f"{case_label(c)} skipped"
    points = c["points"]
    converged = [p for p in points if p["status"] == "converged"]
    lost = [p["number"] for p in points if p["status"] != "converged"]
    assigned = max(c["points_assigned"], len(points))
    lost += list(range(len(points) + 1, assigned + 1))  # never reached
    if not points:
        why = messages(c["messages"]) or f"no {c['problem'] or 'problem'} results"
        return f"{case_label(c)}: {why}"
    if not lost and not c["messages"]:
        return None
    text = case_label(c)
    if lost:
        first = next((p for p in points if p["status"] != "converged"), None)
        # Only assigned-state problems know their number of points beforehand.
        of = f" of {assigned}" if c["points_assigned"] else ""
        if len(lost) == 1:
            text += f": point {lost[0]}{of} lost"
        else:
            text += f": {len(lost)}{of} points lost ({numbers(lost)})"
        if first is None:
            text += f" (never reached, after {len(converged)} converged)"
        else:
            said = [m for m in first["messages"] if m["kind"] in (first["kind"], "stopped")]
            text += (", point " + str(first["number"]) if len(lost) > 1 else "") + ": "
            # a frozen state's stop is its composition's, not an assigned state's
            text += with_hint(messages(said or first["messages"]), first["kind"], c["problem"],
                              bool(first.get("frozen")))
    if c["messages"]:
        text += f": {messages(c['messages'])}"
    return text


def judge(case, out, record, accounts=(), recover=True):
    """Raises CommandError for a failed run and Incomplete for an incomplete one; cases
    the recovery brought through count as complete."""
    if record["fatal"]:
        first = record["fatal"][0]
        raise CommandError(f"the run of {case} failed: {with_hint(messages(record['fatal']), first['kind'])} "
                           f"(see {out})")
    cases = record["cases"]
    # values no problem can mean: whatever the engine made of them, the input is wrong
    rejected = [f"{case_label(c)}: {m['text']}" for c in cases for m in c.get("rejected", [])]
    if rejected:
        raise CommandError(f"the input of {case} is wrong: {'; '.join(rejected)} (see {out})")
    done = recovered_cases(accounts)
    tried = {a["case"] for a in accounts}
    problems = []
    for c in cases:
        line = None if c["number"] in done else case_problem(c)
        if line and c["number"] in tried:
            line += " (the recovery above did not bring every point through)"
        elif line and not recover and any(p["kind"] in kinds.RECOVERABLE for p in c["points"]):
            line += " (run without --no-recover to have vorel try this)"
        if line:
            problems.append(line)
    if not any(p["status"] == "converged" for c in cases for p in c["points"]) and not any_recovered_results(accounts):
        why = f"no results: {problems[0]}" if problems else "no results: the input holds no case"
        raise CommandError(f"the run of {case} failed: {why} (see {out})")
    if problems:
        raise Incomplete([f"the run of {case} is incomplete: {line} (see {out})" for line in problems])


def with_unknown_species(text, case):
    """text, then each reactant of the case that the library does not hold, with the
    library's closest names (the report keeps the engine's own message)."""
    from vorel import keywords, library

    with open(case, encoding="ascii", errors="replace") as f:
        named = keywords.reactants(f.read().splitlines())
    # a reactant that brings its formula needs no entry of the library
    missing = list(dict.fromkeys(name for name, formula in named if not formula and not library.in_library(name)))
    if not missing:
        return text
    said = "; ".join(library.not_in_library(name) for name in missing)
    head, see, tail = text.rpartition(" (see ")  # the report's name stays last
    return f"{head}; {said}{see}{tail}" if see else f"{text}; {said}"


def recovered_cases(accounts):
    """The case numbers whose every lost point the recovery brought through."""
    done = set()
    for a in accounts:
        if a["recovered"] or (a["remaining"] and all(r["result"] and not r["result"]["failed"]
                                                     for r in a["remaining"]) and not a["failed"]):
            done.add(a["case"])
    return done


def any_recovered_results(accounts):
    """True when an attempt the recovery kept has converged points."""
    for a in accounts:
        if any(x["result"] and x["result"]["converged"] and "beyond_range" not in x["result"]
               for x in kept_attempts(a)):
            return True
    return False


def kept_attempts(account):
    """The recovery's runs whose reports it kept: the chosen attempt and the runs of the
    points a failure cut off."""
    chosen = [x for x in account["attempts"] if account.get("report") and x["report"] == account["report"]]
    return chosen[:1] + account["remaining"]


def recovery_lines(case, accounts):
    """One line per recovery: what failed, what was run, what came of it."""
    lines = []
    for a in accounts:
        label = f"case {a['case']}" + (f" ({a['name']})" if a["name"] else "")
        failed = a["failed"][0] if a["failed"] else None
        what = f"point {failed['number']} failed: {failed['text']}" if failed else "points were lost"
        if a.get("why_not"):
            lines.append(f"recovery of {case}, {label}: {what}; not recovered: {a['why_not']}")
            continue
        tried = [x["inserted"] for x in a["attempts"] if x["inserted"]]
        text = f"recovery of {case}, {label}: {what}; "
        if a["recovered"]:
            best = next(x for x in a["attempts"] if x["report"] == a["report"])
            r = best["result"]
            how = f"run again with insert {' '.join(a['inserted'])}" if a["inserted"] else "run again alone"
            held = f", holding {' '.join(r['condensed'])}" if r.get("condensed") else ""
            text += f"{how}: {r['converged']} of {max(r['assigned'], r['points'])} points converged{held} " \
                    f"(see {a['report']})"
        else:
            if tried:
                text += "inserting " + ", ".join(" ".join(t) for t in tried) + " did not bring it through"
                beyond = [b for x in a["attempts"] if x["result"] for b in x["result"].get("beyond_range", [])]
                if beyond:
                    text += f" (converged only with {beyond[0]}, outside its data)"
            else:
                text += "no condensed product passes the free-energy test"
            if a["inserted"]:
                text += f" (insert {' '.join(a['inserted'])} gave the most points: see {a['report']})"
            for part in a["remaining"]:
                r = part["result"]
                got = f"{r['converged']} of {max(r['assigned'], r['points'])} points converged" if r else "no results"
                ins = f" with insert {' '.join(part['inserted'])}" if part["inserted"] else ""
                text += f"; the points after it run as a case of their own{ins}: {got} (see {part['report']})"
        lines.append(text)
    return lines


def warning_lines(case, record):
    """Every warning of the run, with where it was said."""
    lines = [f"warning in {case}: {w['text']}" for w in record.get("warnings", [])]
    for c in record["cases"]:
        for w in c.get("warnings", []):
            lines.append(f"warning in {case}, {case_label(c)}: {w['text']}")
        for p in c["points"]:
            for w in p.get("warnings", []):
                lines.append(f"warning in {case}, {case_label(c)}, point {p['number']}: {w['text']}")
    return lines


def recovered_warning_lines(case, accounts):
    """The warnings of the recovery's runs whose reports it kept, with the report of each."""
    lines = []
    for a in accounts:
        for x in kept_attempts(a):
            for w in (x["result"] or {}).get("warnings", []):
                where = f", point {w['point']}" if w["point"] is not None else ""
                lines.append(f"warning in {case}, case {a['case']}, recovery run {x['report']}{where}: {w['text']}")
    return lines


def run(case, recover=True, quiet=True):
    """Runs an input file as the command does; returns a dict: ``report``, ``plot`` (None
    when no plot file was written), ``outcome`` (the run's record, see vorel.outcome),
    ``recoveries`` (one account per case that was recovered: what failed, each attempt
    with the species it inserted, its input and report files and its result, and the
    points run as cases of their own), ``status`` (the command's exit status), ``lines``
    (what the command says on standard error) and ``tables``: the report's property
    tables as pandas DataFrames, one per page (and per shocked-gas section), the values as
    printed, with the Python interface's column names (see vorel.report_tables); None
    without pandas or a report."""
    result = {"report": None, "plot": None, "outcome": None, "recoveries": [], "status": COMPLETE, "lines": [],
              "tables": None}
    try:
        out, plot, record, accounts = run_case(case, quiet, recover, result)
        result.update(report=out, plot=plot)
    except Incomplete as exc:
        result.update(report=exc.out, plot=exc.plot, status=INCOMPLETE)
        result["lines"] += exc.lines
    except (CommandError, OSError) as exc:
        result.update(status=FAILED)
        result["lines"].append(str(exc))
    result["tables"] = report_tables_of(result["report"])
    return result


def report_tables_of(report):
    """The property tables of the report file, None without pandas or a report."""
    try:
        import pandas  # noqa: F401
    except ImportError:
        return None
    if not report or not os.path.isfile(report):
        return None
    from vorel import report_tables

    with open(report, encoding="ascii", errors="replace") as f:
        return report_tables.tables(f.read())


def run_case(case, quiet=False, recover=True, result=None):
    """Runs an input file beside a compiled bundled library; returns (report, plot file or
    None, record, recoveries). Raises CommandError when the run failed, Incomplete when it
    lost points. The lines on warnings and recoveries go to result["lines"] (or standard
    error) before any failure is raised."""
    if os.path.isdir(case):
        raise CommandError(f"{case} is a directory: give the input file of a case (CASE.inp)")
    if not os.path.isfile(case):
        raise CommandError(f"{case} does not exist")
    directory, myfile = os.path.split(os.path.abspath(case))
    check_writable(directory)
    # One run at a time in the directory, from the library's compile to the last recovery:
    # the engine's runs there share their scratch file.
    with directory_lock(directory):
        if needs_compile(directory):
            lib = compile_library(directory)
            if not quiet:
                print(f"species library compiled: {lib}")
        out = report_name(directory, myfile)
        plot = os.path.splitext(out)[0] + ".plt"
        stale = {p: os.stat(p).st_mtime_ns for p in (out, plot) if os.path.exists(p)}
        record = run_engine(directory, myfile)
        if not os.path.exists(out) or stale.get(out) == os.stat(out).st_mtime_ns:
            raise CommandError(f"the run of {case} wrote no report")
        fresh_plot = os.path.exists(plot) and stale.get(plot) != os.stat(plot).st_mtime_ns
        plot = plot if fresh_plot else None
        accounts = []
        if recover:
            from vorel import recovery

            accounts = recovery.recover(directory, myfile, record, run_engine, LIBRARY_TEXT)
    said = warning_lines(case, record) + recovery_lines(case, accounts) + recovered_warning_lines(case, accounts)
    if result is not None:
        result.update(outcome=record, recoveries=accounts)
        result["lines"] += said
    else:
        sys.stdout.flush()
        for line in said:
            print(f"vorel: {line}", file=sys.stderr)
    try:
        judge(case, out, record, accounts, recover)
    except Incomplete as exc:
        exc.out, exc.plot = out, plot
        raise
    except CommandError as exc:
        raise CommandError(with_unknown_species(str(exc), case)) from None
    return out, plot, record, accounts




def add_options(parser, default):
    parser.add_argument("--quiet", action="store_true", default=default,
                        help="print nothing but errors, warnings and recoveries")
    parser.add_argument("--no-recover", dest="recover", action="store_false",
                        default=True if default is False else default,
                        help="do not run failed cases again (with condensed species inserted, or their remaining "
                             "points as cases of their own)")


def parser():
    p = argparse.ArgumentParser(
        prog="vorel", epilog=STATUSES, formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Chemical-equilibrium runs on the species library bundled with vorel.")
    add_options(p, False)
    sub = p.add_subparsers(dest="command", metavar="COMMAND")
    run = sub.add_parser("run", help="run an input file (compiles the library when needed)",
                         epilog=STATUSES, formatter_class=argparse.RawDescriptionHelpFormatter,
                         description="Run CASE.inp; the report and plot files are written beside it.")
    run.add_argument("case", metavar="CASE.inp", help="input file of keyword datasets")
    comp = sub.add_parser("compile", help="compile the bundled library into DIR/thermo.lib",
                          description="Compile the bundled species library into DIR/thermo.lib.")
    comp.add_argument("directory", metavar="DIR", nargs="?", default=".", help="target directory (default: .)")
    plot = sub.add_parser("plot", help="plot columns of a result table (CSV) into a PNG",
                          description="Plot Y against X from a table written by result.table.to_csv() "
                                      "or vorel.sweep (for example o_f and isp_m_s, or t_K and x_H2O).")
    plot.add_argument("table", metavar="TABLE.csv", help="a result table")
    plot.add_argument("x", metavar="X", help="column along the horizontal axis")
    plot.add_argument("y", metavar="Y", nargs="+", help="one or more columns to plot")
    plot.add_argument("--by", metavar="COLUMN", help="one line per value of this column")
    plot.add_argument("--station", metavar="KIND",
                      help="which station kind to plot (chamber, throat, exit ...; default the exits)")
    plot.add_argument("-o", "--output", metavar="PNG", help="picture file (default: TABLE.png)")
    # The options work before and after the command: a command's parser leaves an option
    # it was not given alone (argparse.SUPPRESS), so that one given before the command stands.
    for command in (run, comp, plot):
        add_options(command, argparse.SUPPRESS)
    return p


def plot_table(args):
    """Draws the columns of a CSV result table into a PNG; returns its name."""
    try:
        import pandas as pd

        from vorel import plots
    except ImportError as exc:
        raise CommandError(f"vorel plot needs pandas and matplotlib ({exc}): pip install vorel[plot]") from None
    if not os.path.isfile(args.table):
        raise CommandError(f"{args.table} does not exist")
    picture = args.output or os.path.splitext(args.table)[0] + ".png"
    try:
        plots.plot_table(pd.read_csv(args.table), args.x, args.y, path=picture, by=args.by,
                         station=args.station)
    except ValueError as exc:
        raise CommandError(f"{args.table}: {exc}") from None
    return picture


def main(argv=None):
    p = parser()
    args = p.parse_args(argv)
    if args.command is None:
        p.print_help()
        return USAGE
    try:
        if args.command == "plot":
            picture = plot_table(args)
            if not args.quiet:
                print(f"plot: {picture}")
        elif args.command == "compile":
            lib = compile_library(args.directory)
            if not args.quiet:
                print(f"species library compiled: {lib}")
        else:
            try:
                out, plot, _, _ = run_case(args.case, args.quiet, args.recover)
                lost = []
            except Incomplete as exc:  # the report and plot file are there all the same
                out, plot, lost = exc.out, exc.plot, exc.lines
            if not args.quiet:
                print(f"report: {out}")
                if plot:
                    print(f"plot file: {plot}")
            if lost:
                sys.stdout.flush()
                for line in lost:
                    print(f"vorel: {line}", file=sys.stderr)
                return INCOMPLETE
    except (CommandError, OSError) as exc:
        sys.stdout.flush()  # what was said before the error comes before it in a shared stream
        print(f"vorel: {exc}", file=sys.stderr)
        return FAILED
    return COMPLETE
