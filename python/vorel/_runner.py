"""One engine run from Python: keyword lines in, a copy of the state blocks out.

The engine keeps one set of state blocks per process and names its files from the run's
directory, so each process runs in a private working directory of its own, beside
libraries compiled there once (the first run of the process) from the bundled texts.
Worker processes of a sweep therefore never share a file.
"""

from __future__ import annotations

import atexit
import os
import shutil
import tempfile
import threading

from vorel import cli

CASE_FILE = "api.inp"  # the input file must exist even when the lines are buffered
MAX_LINES = 50  # the engine's input buffer
MAX_LINE = 132  # characters of one buffered line

_directory = {"pid": None, "path": None}
_lock = threading.RLock()  # threads of one process (a Dask worker's) take turns


def workdir():
    """This process's working directory, with thermo.lib and trans.lib compiled in it."""
    if _directory["pid"] != os.getpid():
        path = tempfile.mkdtemp(prefix="vorel-api-")
        cli.compile_library(path)
        open(os.path.join(path, CASE_FILE), "w").close()
        _directory.update(pid=os.getpid(), path=path)
        atexit.register(shutil.rmtree, path, True)
    return _directory["path"]


def _copy(block, names):
    return {n: getattr(block, n).copy() for n in names}


class Run:
    """What one run left: the report text, the outcome record and the result members."""

    def __init__(self, lines, report, record, blocks):
        self.lines, self.report, self.record, self.blocks = lines, report, record, blocks


def run(lines):
    """Runs the keyword lines as one input (a report is written) and returns a Run."""
    with _lock:
        return _run(lines)


def _run(lines):
    if len(lines) > MAX_LINES or any(len(line) > MAX_LINE for line in lines):
        raise ValueError(f"the input needs at most {MAX_LINES} lines of {MAX_LINE} characters")
    import py_vorel

    from vorel import outcome

    directory = workdir()
    py_vorel.kio_comm.nlinesset[()] = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line)
    here = os.getcwd()
    os.chdir(directory)  # an empty prefix: the directory's name may hold blanks
    try:
        py_vorel.py_vorel("", CASE_FILE, 1, 1)
    finally:
        os.chdir(here)
        py_vorel.kio_comm.nlinesset[()] = 0
    out = cli.report_name(directory, CASE_FILE)
    try:
        with open(out) as f:
            report = f.read()
    except OSError:
        report = ""
    p = py_vorel
    blocks = {
        "prtout": _copy(p.prtout, ["ttt", "ppp", "hsum", "ssum", "wm", "cpr", "gammas", "vlm", "totn",
                                   "dlvpt", "dlvtp"]),
        "rockt": _copy(p.rockt, ["app", "aeat", "spim", "vaci", "vmoc", "sonvel", "cstr", "pcp"]),
        "inpt": _copy(p.inpt, ["v"]),
        "reactn": {"nreac": int(p.reactn.nreac[()]), "jray": p.reactn.jray.copy()},
        "trpts": _copy(p.trpts, ["vis", "cpeql", "coneql", "preql", "cpfro", "confro", "prfro"]),
        "shocks": _copy(p.shocks, ["u1", "mach1", "a1", "gamma1"]),
        "comp": {"en": p.comp.en.copy()},
        "indx": {"npt": int(p.indx.npt[()]), "ngc": int(p.indx.ngc[()]), "nspx": int(p.indx.nspx[()])},
        "cdata": {"prod": [bytes(x).decode("ascii", "replace").strip() for x in p.cdata.prod],
                  "rname": [bytes(x).decode("ascii", "replace").strip() for x in p.cdata.rname]},
    }
    return Run(list(lines), report, outcome(), blocks)
