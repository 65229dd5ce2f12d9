"""The use of the engine from Python, in one place: the command, the problem functions
and the sweeps all run it through this module.

- The libraries: the bundled texts compiled into "thermo.lib" and "trans.lib" through the
  engine (compile_library), and checked before a run reads them (needs_compile: missing,
  older than their text, or no whole library).
- The directory a run names: the engine's prefix names it, so the process's working
  directory is left alone (call_engine; only a directory no prefix can name is run from
  inside it, under the engine's lock). The runs in one directory take turns through its
  lock file (directory_lock), as they share the scratch file temp.dat.
- A run: of an input file (run_engine, the command's), of keyword lines (run: a copy of
  the state blocks out), or of a batch of states (batch: vorel._batch); and what the
  last run recorded (outcome).

The interface's runs go to a private directory of the process (its libraries compiled
there at the first run); worker processes of a sweep share their parent's libraries
(share_libraries) and never a file. A private directory is vorel-api-<pid>-<random> in
the temp directory and goes when its process ends: at exit, on SIGTERM, or, when the
process died without a word (SIGKILL, a crash, os._exit), when the next process makes
its own.
"""

from __future__ import annotations

import atexit
import contextlib
import fcntl
import functools
import math
import os
import re
import shutil
import signal
import stat
import struct
import tempfile
import threading

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
LIBRARY_TEXT = os.path.join(DATA, "thermo.inp")
LIBRARY = "thermo.lib"
COMPILE_INPUT = "vorel-thermo.inp"  # scratch input of a compile run: ther + the library text
TRANSPORT_TEXT = os.path.join(DATA, "trans.inp")
TRANSPORT_LIBRARY = "trans.lib"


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
    """Runs the input file myfile of directory, reading it from the file; returns the
    run's outcome record (see vorel.outcome)."""
    if any(c.isspace() for c in myfile) or len(myfile) > capacity("file_name_length"):
        raise CommandError(f"{myfile}: a case file name must have no blanks and at most 200 characters")
    py_vorel = engine()
    with directory_lock(directory):
        py_vorel.kio_comm.nlinesset = 0  # read the input file, not lines stored by an earlier caller
        call_engine(directory, myfile)
        return outcome()


PREFIX_LENGTH = 196  # the engine keeps this much of its prefix (the file names' less ".out")


@functools.lru_cache(maxsize=None)
def capacity(name):
    """One of the engine's capacities, as it reports them (vorel._batch.capacities):
    "points" of a page, "pressure_ratios", "subsonic_ratios", "supersonic_ratios",
    "shock_points", "input_lines", "input_line_length", "file_name_length", "inserts"
    (names of an insert list)."""
    from vorel import _batch

    return _batch.capacities[name]
LOCK_FILE = ".vorel.lock"

# The engine keeps one set of state blocks per process: its runs take turns, whichever
# thread (the command's, or the interface's in vorel._runner) makes them.
engine_lock = threading.RLock()
_held: dict = {}  # (pid, device, inode) of a directory: its lock file, held by this process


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
        if b" " not in prefix and len(prefix) <= PREFIX_LENGTH and len(prefix) + names <= capacity("file_name_length"):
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


CASE_FILE = "api.inp"  # the input file must exist even when the lines are buffered

PREFIX = "vorel-api-"
OWNED = re.compile(r"vorel-api-(\d+)-[a-z0-9_]{8}\Z")  # mkdtemp's random part: 8 of [a-z0-9_]
# Room for the names the engine makes in and under a private directory: the library's
# compile runs in a directory of its own inside it.
ROOM = len("/.vorel-compile-12345678/") + len(COMPILE_INPUT)
SLACK = 2.0  # seconds: a process's start time is known to about a second

_directory = {"pid": None, "path": None, "compiled": False}
_shared = {"pid": None, "path": None}  # libraries another process compiled (a sweep's parent)
_lock = engine_lock  # threads of one process (a Dask worker's) take turns, the command's runs too
_terminate = {"previous": None, "installed": False}


def workdir():
    """This process's private directory, with thermo.lib and trans.lib compiled in it."""
    path = private_directory()
    if not _directory["compiled"]:
        try:
            compile_library(path)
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
    change the working directory (see call_engine)."""
    name = f"{PREFIX}{os.getpid()}-12345678"
    default = tempfile.gettempdir()
    for base in (default, "/tmp", "/var/tmp", "/dev/shm"):
        path = os.path.join(os.path.abspath(base), name)
        if (" " not in path and len(os.fsencode(path)) + ROOM + 4 <= capacity("file_name_length")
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


def _check_lines(lines):
    most, length = capacity("input_lines"), capacity("input_line_length")
    if len(lines) > most or any(len(line) > length for line in lines):
        raise ValueError(f"the input needs at most {most} lines of {length} characters")


def run(lines, report=True):
    """Runs the keyword lines as one input (with a report unless report is false) and
    returns a Run."""
    with _lock:
        return _run(lines, report)


def _run(lines, report=True):
    _check_lines(lines)
    import py_vorel

    directory = workdir()
    py_vorel.kio_comm.nlinesset[()] = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line)
    try:
        call_engine(directory, CASE_FILE, report)
    finally:
        py_vorel.kio_comm.nlinesset[()] = 0
    text = ""
    if report:
        try:
            with open(report_name(directory, CASE_FILE)) as f:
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
    _check_lines(lines)
    from vorel import _batch

    with _lock:
        libraries = library_directory()
        return getattr(_batch, problem)(libraries + os.sep, lines, *arrays, scratch=private_directory() + os.sep,
                                        **named)


def batch_assigned(lines, state, oxf=None, phi=None, t=None, assigned=None):
    """batch("assigned", ...): the assigned states of the arrays."""
    return batch("assigned", lines, state, oxf=oxf, phi=phi, t=t, assigned=assigned)


def outcome() -> dict:
    """What happened in the last run of ``py_vorel.py_vorel`` in this process.

    The engine records it as the run goes, with or without a report, so a caller need not
    read the report to learn whether a run worked. Returns a dict of plain Python objects:

    - ``cases_read``: cases whose ``end`` dataset was reached; ``cases_run``: cases for
      which a problem was started.
    - ``fatal``: the error that ended the run early (a missing input file, a file that
      cannot be opened, a line outside any dataset, a library that does not compile or
      cannot be read, no product species), as a list of messages; empty when there was none.
    - ``cases``: one dict per case read: ``number`` (1-based), ``name`` (the prob
      dataset's case name), ``problem`` ("tp", "hp", "sp", "tv", "uv", "sv", "rocket",
      "deton", "shock" or ""), ``read``, ``run``, ``points_assigned`` (the ratios times
      pressures times temperatures of an assigned-state case, else 0), ``points`` and
      ``messages`` (the errors that made the case be skipped, outside any point).
    - each point: ``number`` (1-based, in the order run), ``ratio``, ``ip``, ``it``
      (which ratio, pressure and temperature it was), ``column`` (the report
      column it was computed in), ``t``, ``p``, ``oxf`` (the
      temperature, pressure and mixture ratio it started from), ``station`` (which assigned
      point of its problem it is: "point" for an assigned state; "chamber", "throat",
      "pi/p", "sub", "sup", "injector", "comb_end" or "infinite_area" for a rocket;
      "detonation"; "incident" or "reflected" for a shock), ``index`` (1-based in the list
      of its kind as the input gives it: the second ``sup`` ratio is 2; 0 where there is no
      list), ``assigned`` (the value of that list: Pinf/P, A/At, u1), ``frozen`` (computed
      at a frozen composition), ``status`` ("converged";
      "failed": dropped from the results; "stopped": kept, but outside the temperature
      range of the species data, so the problem went no further; "unreliable": kept, but
      an iteration around it gave up, as its message says), ``kind`` (why it failed,
      stopped or is unreliable, None when it converged) and ``messages`` (a converged point may have
      some too: a singular matrix it got past, a temperature just beyond the data's range).
    - a message: ``kind``, a code such as "iteration_limit", "singular_matrix",
      "temperature_range", "stopped", "insert_needed", "dataset", "library", "storage",
      "point_omitted" (an assigned point the problem left out, in no column),
      "no_convergence" (a shock or area-ratio iteration that gave up)
      (pick hints by it, not by the text), and ``text``, the engine's own message as in the
      report, its lines joined into one and runs of blanks made one.
    - ``warnings`` (of the run before its first case, of each case outside its points, and
      of each point): messages said while the run went on, whatever became of the point,
      with kinds "low_gas_fraction", "reduced_components", "input_ignored",
      "not_a_product", "amount_missing" or "not_inserted". A warning is no failure: a point
      that converged with a warning keeps its results.
    - ``messages_dropped``: messages beyond the first 16 of a point, case or run, not kept.

    Points that a case never reached (it ends when the first point of a report column
    fails) are the difference between ``points_assigned`` and the points listed.
    """
    from vorel import _outcome  # type: ignore[attr-defined]  # compiled

    return _outcome.last()
