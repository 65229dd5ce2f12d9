"""One engine run from Python: keyword lines in, a copy of the state blocks out.

The engine keeps one set of state blocks per process and names its files from the run's
directory, so each process runs in a private directory of its own (named by the engine's
prefix: the process's working directory is left alone), beside libraries compiled there
once (the first run of the process) from the bundled texts. Worker processes of a sweep
therefore never share a file.

A private directory is vorel-api-<pid>-<random> in the temp directory and goes when its
process ends: at exit, on SIGTERM, or, when the process died without a word (SIGKILL, a
crash, os._exit), when the next process makes its own.
"""

from __future__ import annotations

import atexit
import os
import re
import shutil
import signal
import stat
import tempfile

from vorel import cli

CASE_FILE = "api.inp"  # the input file must exist even when the lines are buffered
MAX_LINES = 50  # the engine's input buffer
MAX_LINE = 132  # characters of one buffered line

PREFIX = "vorel-api-"
OWNED = re.compile(r"vorel-api-(\d+)-[a-z0-9_]{8}\Z")  # mkdtemp's random part: 8 of [a-z0-9_]
# Room for the names the engine makes in and under a private directory: the library's
# compile runs in a directory of its own inside it.
ROOM = len("/.vorel-compile-12345678/") + len(cli.COMPILE_INPUT)
SLACK = 2.0  # seconds: a process's start time is known to about a second

_directory = {"pid": None, "path": None, "compiled": False}
_shared = {"pid": None, "path": None}  # libraries another process compiled (a sweep's parent)
_lock = cli.engine_lock  # threads of one process (a Dask worker's) take turns, the command's runs too
_terminate = {"previous": None, "installed": False}


def workdir():
    """This process's private directory, with thermo.lib and trans.lib compiled in it."""
    path = private_directory()
    if not _directory["compiled"]:
        try:
            cli.compile_library(path)
            open(os.path.join(path, CASE_FILE), "w").close()
        except BaseException:
            _remove_own()
            raise
        _directory["compiled"] = True
    return path


def private_directory():
    """This process's private directory, made at the first call (without libraries)."""
    _catch_terminate()
    if _directory["pid"] != os.getpid():
        base = _base()
        _remove_stale(base)
        path = tempfile.mkdtemp(prefix=f"{PREFIX}{os.getpid()}-", dir=base)
        # from now on removed at exit or on SIGTERM
        _directory.update(pid=os.getpid(), path=path, compiled=False)
    return _directory["path"]


def share_libraries(path):
    """Has this process's batches read the libraries in path (compiled by the process
    that started it: a sweep's workers share their parent's) instead of compiling its own."""
    _shared.update(pid=os.getpid(), path=path)


def library_directory():
    """Where this process's batches read the libraries: the shared ones, else its own."""
    if _shared["pid"] == os.getpid() and os.path.isdir(_shared["path"]):
        return _shared["path"]
    return workdir()


def _base():
    """Where the private directories go: the temp directory, unless the engine's prefix
    cannot name a directory in it (a blank in its path, or a path too long); then the first
    of the usual places that can. Where none can, the temp directory all the same: its runs
    change the working directory (see cli.call_engine)."""
    name = f"{PREFIX}{os.getpid()}-12345678"
    default = tempfile.gettempdir()
    for base in (default, "/tmp", "/var/tmp", "/dev/shm"):
        path = os.path.join(os.path.abspath(base), name)
        if (" " not in path and len(os.fsencode(path)) + ROOM + 4 <= cli.NAME_LENGTH
                and os.path.isdir(base) and os.access(base, os.W_OK | os.X_OK)):
            return base
    return default


def _remove_stale(base):
    """Removes the private directories in base whose processes are gone. Only names of the
    form vorel-api-<pid>-<random> are looked at, and only this user's directories."""
    try:
        names = os.listdir(base)
    except OSError:
        return
    for name in names:
        m = OWNED.match(name)
        if not m:
            continue
        path = os.path.join(base, name)
        try:
            st = os.lstat(path)
        except OSError:
            continue
        if stat.S_ISDIR(st.st_mode) and st.st_uid == os.getuid() and _ownerless(int(m.group(1)), st.st_mtime):
            shutil.rmtree(path, True)


def _ownerless(pid, mtime):
    """True when no running process owns a private directory of pid last changed at mtime.
    The rule: the pid runs no process, or the process that has it now started after the
    directory was last changed (SLACK seconds of doubt), so it came by a reused pid. The
    owner made the directory after it started and is the only one to change it, so a
    running owner is never taken for gone; a reused pid whose start time cannot be read
    (no /proc) keeps the stale directory until it ends."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    except PermissionError:  # it runs, as another user
        pass
    except (OverflowError, ValueError):  # no process has such a pid
        return True
    started = _started(pid)
    return started is not None and mtime < started - SLACK


def _started(pid):
    """The start time of process pid (seconds since the epoch), None when unknown."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            fields = f.read().rsplit(b")", 1)[1].split()
        with open("/proc/stat", "rb") as f:
            boot = next(int(line.split()[1]) for line in f if line.startswith(b"btime "))
        return boot + int(fields[19]) / os.sysconf("SC_CLK_TCK")  # the 22nd field: start time in ticks
    except (OSError, IndexError, ValueError, StopIteration):
        return None


def _remove_own():
    """Removes this process's private directory (a forked child's parent keeps its own)."""
    if _directory["pid"] == os.getpid():
        path = _directory["path"]
        _directory.update(pid=None, path=None, compiled=False)
        shutil.rmtree(path, True)


def _catch_terminate():
    """Has SIGTERM remove the private directory. A handler the program set before is
    chained to; one set outside Python (which cannot be chained to) and SIG_IGN stay as
    they are. Only the main thread can set a handler: a process whose runs are all made in
    other threads leaves its directory to the next start's cleaning."""
    if _terminate["installed"]:
        return
    try:
        previous = signal.getsignal(signal.SIGTERM)
        if previous is None or previous == signal.SIG_IGN:
            _terminate["installed"] = True
            return
        signal.signal(signal.SIGTERM, _terminated)
    except ValueError:  # not the main thread
        return
    _terminate.update(previous=previous, installed=True)


def _terminated(signum, frame):
    previous = _terminate["previous"]
    if callable(previous):
        # The program's own handler decides whether the process ends; the directory goes
        # at exit, or at the next start when the process leaves by os._exit. Removing it
        # first would pull it from under the runs a graceful stop lets finish.
        previous(signum, frame)
        return
    _remove_own()
    signal.signal(signum, signal.SIG_DFL)
    signal.raise_signal(signum)  # ends as SIGTERM would have ended it


atexit.register(_remove_own)


def _copy(block, names):
    return {n: getattr(block, n).copy() for n in names}


class Run:
    """What one run left: the report text, the outcome record and the result members."""

    def __init__(self, lines, report, record, blocks):
        self.lines, self.report, self.record, self.blocks = lines, report, record, blocks


def run(lines, report=True):
    """Runs the keyword lines as one input (with a report unless report is false) and
    returns a Run."""
    with _lock:
        return _run(lines, report)


def _run(lines, report=True):
    if len(lines) > MAX_LINES or any(len(line) > MAX_LINE for line in lines):
        raise ValueError(f"the input needs at most {MAX_LINES} lines of {MAX_LINE} characters")
    import py_vorel

    from vorel import outcome

    directory = workdir()
    py_vorel.kio_comm.nlinesset[()] = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line)
    try:
        cli.call_engine(directory, CASE_FILE, report)
    finally:
        py_vorel.kio_comm.nlinesset[()] = 0
    text = ""
    if report:
        try:
            with open(cli.report_name(directory, CASE_FILE)) as f:
                text = f.read()
        except OSError:
            pass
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
        # the names of the case's products and reactants (entry 0 of prod stays unused)
        "cdata": {"prod": _names(p.cdata.prod[:max(int(p.indx.nspx[()]), int(p.indx.ngc[()])) + 1]),
                  "rname": _names(p.cdata.rname[:max(int(p.reactn.nreac[()]), 0)])},
    }
    return Run(list(lines), text, outcome(), blocks)


def _names(items):
    return [bytes(x).decode("ascii", "replace").strip() for x in items]


def batch(problem, lines, *arrays, **named):
    """Solves the case of the keyword lines at every state of the arrays in one engine
    call: problem is "assigned" or "detonation" (see vorel._batch); None when the case
    cannot be run, with the reason in the outcome record."""
    if len(lines) > MAX_LINES or any(len(line) > MAX_LINE for line in lines):
        raise ValueError(f"the input needs at most {MAX_LINES} lines of {MAX_LINE} characters")
    from vorel import _batch

    with _lock:
        libraries = library_directory()
        return getattr(_batch, problem)(libraries + os.sep, lines, *arrays, scratch=private_directory() + os.sep,
                                        **named)


def batch_assigned(lines, state, oxf=None, phi=None, t=None, assigned=None):
    """batch("assigned", ...): the assigned states of the arrays."""
    return batch("assigned", lines, state, oxf=oxf, phi=phi, t=t, assigned=assigned)
