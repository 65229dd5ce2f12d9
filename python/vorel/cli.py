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
import contextlib
import fcntl
import math
import os
import shutil
import struct
import sys
import tempfile
import threading

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
LIBRARY_TEXT = os.path.join(DATA, "thermo.inp")
LIBRARY = "thermo.lib"
COMPILE_INPUT = "vorel-thermo.inp"  # scratch input of a compile run: ther + the library text
TRANSPORT_TEXT = os.path.join(DATA, "trans.inp")
TRANSPORT_LIBRARY = "trans.lib"

COMPLETE, FAILED, USAGE, INCOMPLETE = 0, 1, 2, 3
STATUSES = f"""exit status:
  {COMPLETE}  every case ran and every point converged (in the run, or in its recovery)
  {FAILED}  the run failed: a missing case, a directory that cannot be written, a library
     that does not compile, an error that ended the run, or no results at all
  {USAGE}  the command line is wrong
  {INCOMPLETE}  the run is incomplete: there are results, but points were lost (failed, or
     stopped outside the species data's temperature range, or never reached) or cases
     were skipped; each such case is named on standard error with the engine's message"""

# What a failure of these kinds usually asks of the user, said after the engine's message.
INSERT_FIX = ("name the condensed species the mixture forms in an insert dataset (insert C(gr) for "
              "carbon-rich mixtures, insert H2O(cr) below 273 K)")
HINTS = {
    "too_many_products": "the case's elements make more product species than a case can hold: narrow them "
                         "with an only or omit dataset",
    "insert_needed": "a condensed product is missing from the start: name it in an insert dataset "
                     "(for carbon-rich mixtures: insert C(gr))",
    "iteration_limit": INSERT_FIX + ", or start the point from a converged neighbour (a list of temperatures "
                       "or ratios approaching it)",
    "singular_matrix": INSERT_FIX + ", or omit the species that make the system singular",
    "condensed_set": "the condensed phases keep changing: insert the stable one, or omit the others",
    "electron_balance": "drop the ions option, or give a temperature at which ions matter",
    "temperature_range": "the point lies beyond the species data: assign a state within the library's "
                         "temperature range",
    "frozen_range": "the frozen composition leaves its species data here: expand in equilibrium, or freeze "
                    "later (a larger nfz)",
    "frozen_gas_range": "the unreacted gas is taken here beyond its species data: shock it in equilibrium, "
                        "or give reactants whose data reach this temperature (N2, O2 and Ar for Air)",
    "missing_input": "give an existing input file",
    "cannot_open": "run in a directory you can write, with files that are not in use",
    "input_format": "every line must belong to a dataset: start it with a keyword (prob, reac, only, omit, "
                    "insert, outp, end)",
    "dataset": "correct the dataset named in the message",
    "reactants": "correct the reactant named in the message (its formula, amount or temperature)",
    "library": "compile the species library again (vorel compile)",
    "storage": "narrow the case: fewer reactants, or product species chosen with an only dataset",
    "missing_products": "name products of every element of the reactants, or check the reactants' formulas",
    "unsolvable_state": "assign a state the products can reach",
    "derivative_singular": "the derivatives are frozen values: insert the condensed species the mixture forms",
}


class CommandError(Exception):
    """A failure told to the user in one line."""


class Incomplete(Exception):
    """A run with results that lost points or skipped cases: one line per such case."""

    def __init__(self, lines):
        super().__init__("\n".join(lines))
        self.lines = lines
        self.out = self.plot = None  # the report and plot file written all the same


def engine():
    try:
        import py_vorel
    except ImportError as exc:
        raise CommandError(f"the engine module py_vorel cannot be imported ({exc})") from None
    return py_vorel


def report_name(directory, myfile):
    """The report a run of myfile writes: the name up to its first '.', then .out."""
    base = myfile.split(".")[0] if "." in myfile else ""
    return os.path.join(directory, base + ".out")


def check_writable(directory):
    if not os.path.isdir(directory):
        raise CommandError(f"{directory} is not a directory")
    try:
        with tempfile.TemporaryFile(dir=directory):
            pass
    except OSError:
        raise CommandError(f"cannot write in {directory}") from None


def run_engine(directory, myfile):
    """Runs the input file myfile of directory, reading it from the file; returns the
    run's outcome record (see vorel.outcome)."""
    if any(c.isspace() for c in myfile) or len(myfile) > NAME_LENGTH:
        raise CommandError(f"{myfile}: a case file name must have no blanks and at most 200 characters")
    py_vorel = engine()
    with directory_lock(directory):
        py_vorel.kio_comm.nlinesset = 0  # read the input file, not lines stored by an earlier caller
        call_engine(directory, myfile)
        from vorel import outcome

        return outcome()


PREFIX_LENGTH = 196  # the engine keeps this much of its prefix
NAME_LENGTH = 200  # and this much of each file name it makes from it
LOCK_FILE = ".vorel.lock"

# The engine keeps one set of state blocks per process: its runs take turns, whichever
# thread (the command's, or the interface's in vorel._runner) makes them.
engine_lock = threading.RLock()
_held = {}  # (pid, device, inode) of a directory: its lock file, held by this process


@contextlib.contextmanager
def directory_lock(directory):
    """Holds directory's lock file while the runs inside the block are made. Whatever their
    input, the engine's runs in one directory write the same scratch file temp.dat (and read
    the same libraries), so the runs of other processes there wait for the lock. It is
    re-entrant within the process: a command run holds it from the library's compile to its
    last recovery, and each engine run of those takes it again. The engine's lock is held
    with it, so one thread at a time looks at _held."""
    with engine_lock:
        try:
            st = os.stat(directory)
            key = (os.getpid(), st.st_dev, st.st_ino)  # a forked child holds none of its parent's
        except OSError:
            key = None  # no directory: the engine's run fails on its own
        if key is None or key in _held:
            yield
            return
        path = os.path.join(directory, LOCK_FILE)
        _held[key] = lock = _lock_file(path)
        try:
            yield
        finally:
            del _held[key]
            if lock is not None:
                # Removed while still held, so that no lock file stays beside the cases; a
                # process waiting on this one finds it gone and locks the next.
                with contextlib.suppress(OSError):
                    os.remove(path)
                lock.close()


def _lock_file(path):
    """The lock file at path, locked; None where it cannot be: in a directory this process
    cannot write the engine cannot open temp.dat either, and a file system without locks
    leaves the runs as they were. The lock counts only on the file that is at path once it
    is held: the holder before may have removed the one it waited on."""
    while True:
        try:
            f = open(path, "a")
        except OSError:
            return None
        try:
            fcntl.flock(f, fcntl.LOCK_EX)
            if os.path.samestat(os.fstat(f.fileno()), os.stat(path)):
                return f
        except FileNotFoundError:
            pass
        except OSError:
            f.close()
            return None
        f.close()


def engine_prefix(directory, myfile):
    """The prefix that names directory to the engine (bytes): its absolute path, else its
    path from the current directory; None when neither fits. The engine ends its prefix at
    the first blank, keeps 196 characters of it and 200 of the names it makes from it (the
    input's, and the report's and plot file's: the input's name up to its first '.', then
    .out or .plt)."""
    absolute = os.path.abspath(directory)
    forms = [absolute]
    try:
        forms.append(os.path.relpath(absolute))
    except (OSError, ValueError):  # the current directory is gone
        pass
    names = len(os.fsencode(myfile)) + 4
    for form in forms:
        prefix = b"" if form == os.curdir else os.fsencode(form.rstrip(os.sep) + os.sep)
        if b" " not in prefix and len(prefix) <= PREFIX_LENGTH and len(prefix) + names <= NAME_LENGTH:
            return prefix
    return None


def call_engine(directory, myfile, report=True):
    """One engine run of directory's myfile (from the file or from the lines stored in the
    engine, as the caller set them; with its report file unless report is false), the
    process's working directory left alone wherever a prefix can name the directory."""
    py_vorel = engine()
    prefix = engine_prefix(directory, myfile)
    if prefix is not None:
        py_vorel.py_vorel(prefix, myfile, 1 if report else 0, 1)
        return
    # No prefix can name this directory (blanks in both its paths, or both too long): the
    # run is made from inside it with an empty prefix. The working directory is the whole
    # process's, so this is done under the engine's lock; other threads' relative paths
    # point into the directory while such a run lasts.
    with engine_lock:
        here = os.getcwd()
        os.chdir(directory)
        try:
            py_vorel.py_vorel("", myfile, 1 if report else 0, 1)
        finally:
            os.chdir(here)


def library_records(path):
    """The records of a sequential binary file, None when it cannot be read or is not a
    sequence of whole records, each framed by its length before and after."""
    try:
        with open(path, "rb") as f:
            data = memoryview(f.read())
    except OSError:
        return None
    out, at = [], 0
    while at < len(data):
        if at + 4 > len(data):
            return None
        (length,) = struct.unpack_from("<I", data, at)
        end = at + 4 + length
        if end + 4 > len(data) or struct.unpack_from("<I", data, end)[0] != length:
            return None
        out.append(data[at + 4:end])
        at = end + 4
    return out


def is_text(text):
    return all(32 <= c <= 126 for c in text)


def all_finite(values):
    return all(map(math.isfinite, values))


# A species record: name, range count, date code, five (symbol, count) pairs, phase code,
# two temperatures, the molecular weight, then 27, 9 or 1 numbers.
SPECIES_PREFIX = 103
PAIRS = struct.Struct("<" + "2xd" * 5)
GAS, CONDENSED, REACTANT, COEFFICIENTS = 319, 175, 111, 216


def sound_species(rec):
    """True when the text fields of a species record are plain text and its numbers finite."""
    texts = [rec[:15], rec[19:25]] + [rec[25 + 10 * k:27 + 10 * k] for k in range(5)]
    numbers = (PAIRS.unpack_from(rec, 25) + struct.unpack_from("<3d", rec, 79)
               + struct.unpack_from(f"<{(len(rec) - SPECIES_PREFIX) // 8}d", rec, SPECIES_PREFIX))
    return all(map(is_text, texts)) and all_finite(numbers)


def library_date(path):
    """The date text of a compiled species library, None when the file is no whole library:
    cut short, a record framed wrongly or not of the length its place asks for, header
    counts the records do not keep, names that are not plain text or a number that is not
    finite (a run without a library text leaves an empty file behind)."""
    recs = library_records(path)
    if not recs or len(recs[0]) != 54 or not all_finite(struct.unpack_from("<4d", recs[0])):
        return None
    g, p, n = struct.unpack_from("<3i", recs[0], 32)
    if not 0 <= g <= p <= n:
        return None
    k = 1
    for i in range(1, n + 1):
        length = GAS if i <= g else CONDENSED if i <= p else REACTANT
        if k >= len(recs) or len(recs[k]) != length or not sound_species(recs[k]):
            return None
        k += 1
        if i > p and struct.unpack_from("<i", recs[k - 1], 15)[0] > 0:  # a reactant with ranges
            if k >= len(recs) or len(recs[k]) != COEFFICIENTS or not all_finite(struct.unpack_from("<27d", recs[k])):
                return None
            k += 1
    if k != len(recs) or not is_text(recs[0][44:54]):
        return None
    return bytes(recs[0][44:54]).decode("ascii").rstrip()


def text_date(path):
    with open(path, encoding="ascii") as f:
        return f.readline()[40:50].rstrip()


def needs_compile(directory):
    """True when thermo.lib or trans.lib is missing, older than its bundled text, or not a
    whole library (see library_date and transport_entries)."""
    lib = os.path.join(directory, LIBRARY)
    return (not os.path.isfile(lib) or os.path.getmtime(lib) < os.path.getmtime(LIBRARY_TEXT)
            or library_date(lib) is None or transport_outdated(directory))


# The transport library is compiled in the same run, from the tran dataset that follows
# the species library text.
def transport_outdated(directory):
    lib = os.path.join(directory, TRANSPORT_LIBRARY)
    return os.path.isfile(TRANSPORT_TEXT) and (
        not os.path.isfile(lib) or os.path.getmtime(lib) < os.path.getmtime(TRANSPORT_TEXT)
        or transport_entries(lib) is None)


def transport_entries(path):
    """The entry count of a compiled transport library, None when the file is no whole
    library: cut short, a record framed wrongly or of the wrong length, a count the entries
    do not keep, names that are not text, a number that is not finite, or a range whose
    temperatures are negative or run backwards (the compiler refuses all of these)."""
    recs = library_records(path)
    if not recs or len(recs[0]) != 4:
        return None
    (count,) = struct.unpack_from("<i", recs[0])
    if count < 0 or len(recs) != count + 1:
        return None
    for rec in recs[1:]:
        if len(rec) != 320 or not is_text(rec[:32]):
            return None
        block = struct.unpack_from("<36d", rec, 32)
        if not all_finite(block):
            return None
        for at in range(0, 36, 6):  # lower and upper temperature of each range
            if block[at] < 0 or block[at + 1] < 0 or block[at + 1] < block[at]:
                return None
    return count


def transport_dataset():
    if not os.path.isfile(TRANSPORT_TEXT):
        return ""
    with open(TRANSPORT_TEXT, encoding="ascii") as f:
        return "tran\n" + f.read()


def compile_library(directory):
    """Compiles the bundled texts into directory/thermo.lib (and trans.lib) through the
    engine. The engine writes them in a private directory inside the target, from which
    they are renamed into place whole: a run reading them meanwhile never meets a file half
    written, and two compiles at once both end with whole libraries."""
    directory = os.path.abspath(directory)
    check_writable(directory)
    if not os.path.isfile(LIBRARY_TEXT):
        raise CommandError(f"the bundled library {LIBRARY_TEXT} is missing")
    lib = os.path.join(directory, LIBRARY)
    work = tempfile.mkdtemp(prefix=".vorel-compile-", dir=directory)
    try:
        with open(LIBRARY_TEXT, encoding="ascii") as src, \
                open(os.path.join(work, COMPILE_INPUT), "w", encoding="ascii") as dst:
            dst.write("ther\n")
            dst.write(src.read())
            dst.write(transport_dataset())
        record = run_engine(work, COMPILE_INPUT)
        built, built_transport = os.path.join(work, LIBRARY), os.path.join(work, TRANSPORT_LIBRARY)
        transport = os.path.isfile(TRANSPORT_TEXT)
        whole = (library_date(built) == text_date(LIBRARY_TEXT)
                 and (not transport or transport_entries(built_transport) is not None))
        if record["fatal"] or not whole:
            out = report_name(directory, COMPILE_INPUT)  # kept for the user, beside the target
            if os.path.exists(report_name(work, COMPILE_INPUT)):
                os.replace(report_name(work, COMPILE_INPUT), out)
            why = messages(record["fatal"]) if record["fatal"] else f"{lib} was not written"
            raise CommandError(f"compiling the species library failed: {why} (see {out})")
        if transport:
            os.replace(built_transport, os.path.join(directory, TRANSPORT_LIBRARY))
        os.replace(built, lib)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return lib


def messages(listed):
    return "; ".join(m["text"] for m in listed)


def with_hint(text, kind):
    hint = HINTS.get(kind)
    return f"{text}; {hint}" if hint else text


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
            # a frozen expansion's stop is its composition's, not an assigned state's
            kind = first["kind"]
            if kind == "temperature_range" and first.get("frozen"):
                kind = "frozen_range" if c["problem"] == "rocket" else "frozen_gas_range"
            text += with_hint(messages(said or first["messages"]), kind)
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
        elif line and not recover and any(p["kind"] in RECOVERABLE for p in c["points"]):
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
    from vorel import library

    with open(case, encoding="ascii", errors="replace") as f:
        missing = library.unknown_reactants(f.read())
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


RECOVERABLE = ("iteration_limit", "singular_matrix", "insert_needed")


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
