"""Helpers shared by the tests of every folder, imported by name (`from support import
run_case`); the larger pieces are modules of this package, imported on demand since some
need Cantera or thermochem:

    support.thermo_lib_writer   species libraries written record by record, the standard one
    support.cantera_reference   Cantera on exactly the species data the engine loaded
    support.thermp              assigned-state runs on H/O data from the Burcat database
    support.report              report runs on the standard library, the H/O gas in Cantera

The engine is one process-wide set of state blocks, so every test that runs it starts by
setting the members it depends on."""

import os
import subprocess
import sys

import py_vorel


def store_lines(lines):
    """Holds exactly these input lines in the buffer (lines 1..len(lines))."""
    py_vorel.kio_comm.nlinesset[()] = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line)


def run_case(directory, lines, myfile="case.inp", make_out_files=1, read_data=0, buffered=True):
    """Writes the input file, runs it (from the buffer, or from the file when not
    buffered) and returns the report's lines (None when there is no report)."""
    directory = str(directory)
    with open(os.path.join(directory, myfile), "w") as f:
        f.write("\n".join(lines) + "\n")
    if buffered:
        store_lines(lines)
    else:
        py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel(directory + "/", myfile, make_out_files, read_data)
    out = os.path.join(directory, myfile.split(".")[0] + ".out")
    if not os.path.exists(out):
        return None
    with open(out) as f:
        return f.read().split("\n")[:-1]


def run_python(code):
    """Runs code in a fresh interpreter (the engine state of this process stays apart)."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)


def reviewed_lines(path):
    """The lines of a reviewed (golden) file."""
    with open(path) as f:
        return f.read().split("\n")[:-1]


def assert_reviewed(report, path):
    """The report equals the reviewed file at path, line by line (the first line that
    differs is named), and has no line more or less."""
    expected = reviewed_lines(path)
    for n, (got, want) in enumerate(zip(report, expected), start=1):
        assert got == want, "line %d" % n
    assert len(report) == len(expected)
