"""The vorel command: runs an input file on the bundled species library.

    vorel run CASE.inp      compile the library beside the case when needed, run the case
    vorel compile [DIR]     compile the library into DIR/thermo.lib (DIR: the current one)

The bundled library is the text python/vorel/data/thermo.inp (built from the Burcat &
Ruscic database, see data/README.md). The engine compiles it through its own ther
dataset; "thermo.lib" is compiled again when it is missing or older than the text. The
bundled transport library data/trans.inp is compiled into "trans.lib" in the same run
(its tran dataset follows the species library text), under the same rule.
"""

from __future__ import annotations

import argparse
import os
import struct
import sys
import tempfile

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
LIBRARY_TEXT = os.path.join(DATA, "thermo.inp")
LIBRARY = "thermo.lib"
COMPILE_INPUT = "vorel-thermo.inp"  # scratch input of a compile run: ther + the library text
TRANSPORT_TEXT = os.path.join(DATA, "trans.inp")
TRANSPORT_LIBRARY = "trans.lib"

ERROR_MARKS = ("FATAL ERROR", " ERROR IN ", "INSUFFICIENT STORAGE")
RESULT_MARK = "THERMODYNAMIC PROPERTIES FITTED TO"
# What a report's message usually asks of the user, said in the command's one line.
HINTS = (
    ("INSUFFICIENT STORAGE FOR PRODUCTS", "; the case's elements make more product species than a case can "
                                          "hold: narrow them with an only or omit dataset"),
    ("RESTART WITH insert DATASET", "; a condensed product is missing from the start: name it in an insert "
                                    "dataset (for carbon-rich mixtures: insert C(gr))"),
)  # closes the composition table of every problem


class CommandError(Exception):
    """A failure told to the user in one line."""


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
    """Runs the input file myfile of directory, reading it from the file."""
    if any(c.isspace() for c in myfile) or len(myfile) > 200:
        raise CommandError(f"{myfile}: a case file name must have no blanks and at most 200 characters")
    py_vorel = engine()
    py_vorel.kio_comm.nlinesset = 0  # read the input file, not lines stored by an earlier caller
    # The engine's prefix ends at its first blank, so the run is made from inside the
    # directory with an empty prefix: directories with blanks in their names work too.
    here = os.getcwd()
    os.chdir(directory)
    try:
        py_vorel.py_vorel("", myfile, 1, 1)
    finally:
        os.chdir(here)


def library_date(path):
    """The date text of a compiled library's header record, None when it has none."""
    try:
        with open(path, "rb") as f:
            head = f.read(4 + 54)
    except OSError:
        return None
    if len(head) < 58 or struct.unpack("<I", head[:4])[0] != 54:
        return None
    return head[48:58].decode("ascii", "replace").rstrip()


def text_date(path):
    with open(path, encoding="ascii") as f:
        return f.readline()[40:50].rstrip()


def needs_compile(directory):
    """True when thermo.lib is missing, older than the bundled text, or no library at all
    (a run without a library text leaves an empty one behind)."""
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
    """The entry count of a compiled transport library, None when it has none."""
    try:
        with open(path, "rb") as f:
            head = f.read(12)
    except OSError:
        return None
    if len(head) < 12 or struct.unpack("<3I", head)[0::2] != (4, 4):
        return None
    return struct.unpack("<I", head[4:8])[0]


def transport_dataset():
    if not os.path.isfile(TRANSPORT_TEXT):
        return ""
    with open(TRANSPORT_TEXT, encoding="ascii") as f:
        return "tran\n" + f.read()


def compile_library(directory):
    """Compiles the bundled text into directory/thermo.lib through the engine."""
    directory = os.path.abspath(directory)
    check_writable(directory)
    if not os.path.isfile(LIBRARY_TEXT):
        raise CommandError(f"the bundled library {LIBRARY_TEXT} is missing")
    lib = os.path.join(directory, LIBRARY)
    before = os.stat(lib).st_mtime_ns if os.path.exists(lib) else None
    scratch = os.path.join(directory, COMPILE_INPUT)
    out = report_name(directory, COMPILE_INPUT)
    with open(LIBRARY_TEXT, encoding="ascii") as src, open(scratch, "w", encoding="ascii") as dst:
        dst.write("ther\n")
        dst.write(src.read())
        dst.write(transport_dataset())
    run_engine(directory, COMPILE_INPUT)
    try:
        with open(out, encoding="ascii", errors="replace") as f:
            failed = [line.strip() for line in f if " ERROR IN PROCESSING" in line]
    except OSError:
        failed = ["no report was written"]
    written = (os.path.exists(lib) and os.stat(lib).st_mtime_ns != before
               and library_date(lib) == text_date(LIBRARY_TEXT)
               and not transport_outdated(directory))
    if failed or not written:
        why = failed[0] if failed else f"{lib} was not written"
        raise CommandError(f"compiling the species library failed: {why} (see {out})")
    os.remove(scratch)
    os.remove(out)
    return lib


def run_case(case, quiet=False):
    """Runs an input file beside a compiled bundled library; returns (report, plot file or None)."""
    if not os.path.isfile(case):
        raise CommandError(f"{case} does not exist")
    directory, myfile = os.path.split(os.path.abspath(case))
    check_writable(directory)
    if needs_compile(directory):
        lib = compile_library(directory)
        if not quiet:
            print(f"species library compiled: {lib}")
    out = report_name(directory, myfile)
    plot = os.path.splitext(out)[0] + ".plt"
    stale = {p: os.stat(p).st_mtime_ns for p in (out, plot) if os.path.exists(p)}
    run_engine(directory, myfile)
    if not os.path.exists(out) or stale.get(out) == os.stat(out).st_mtime_ns:
        raise CommandError(f"the run of {case} wrote no report")
    with open(out, encoding="ascii", errors="replace") as f:
        lines = f.read().split("\n")
    errors = [line.strip() for line in lines if any(mark in line for mark in ERROR_MARKS)]
    if errors or not any(RESULT_MARK in line for line in lines):
        why = errors[0] if errors else "no results"
        hint = next((h for mark, h in HINTS if any(mark in line for line in lines)), "")
        raise CommandError(f"the run of {case} failed: {why}{hint} (see {out})")
    fresh_plot = os.path.exists(plot) and stale.get(plot) != os.stat(plot).st_mtime_ns
    return out, (plot if fresh_plot else None)


def parser():
    common = argparse.ArgumentParser(add_help=False)
    common.add_argument("--quiet", action="store_true", help="print nothing but errors")
    p = argparse.ArgumentParser(
        prog="vorel", parents=[common],
        description="Chemical-equilibrium runs on the species library bundled with vorel.")
    sub = p.add_subparsers(dest="command", metavar="COMMAND")
    run = sub.add_parser("run", parents=[common], help="run an input file (compiles the library when needed)",
                         description="Run CASE.inp; the report and plot files are written beside it.")
    run.add_argument("case", metavar="CASE.inp", help="input file of keyword datasets")
    comp = sub.add_parser("compile", parents=[common], help="compile the bundled library into DIR/thermo.lib",
                          description="Compile the bundled species library into DIR/thermo.lib.")
    comp.add_argument("directory", metavar="DIR", nargs="?", default=".", help="target directory (default: .)")
    return p


def main(argv=None):
    p = parser()
    args = p.parse_args(argv)
    if args.command is None:
        p.print_help()
        return 2
    try:
        if args.command == "compile":
            lib = compile_library(args.directory)
            if not args.quiet:
                print(f"species library compiled: {lib}")
        else:
            out, plot = run_case(args.case, args.quiet)
            if not args.quiet:
                print(f"report: {out}")
                if plot:
                    print(f"plot file: {plot}")
    except (CommandError, OSError) as exc:
        sys.stdout.flush()  # what was said before the error comes before it in a shared stream
        print(f"vorel: {exc}", file=sys.stderr)
        return 1
    return 0
