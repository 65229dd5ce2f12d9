"""Libraries beside a case that are damaged, and library texts that cannot be compiled:
`vorel run` compiles a damaged library again (and its run then gives a clean run's
report), a run that meets a damaged library all the same fails naming it, a text a case
carries that cannot be compiled leaves the former library in place, a text in buffered
input lines is compiled from those lines, and two first runs at once in one directory both
end with whole libraries and the results of a run alone."""

import math
import os
import shutil
import struct
import subprocess
import sys

import pytest

import py_vorel
from vorel import _runner, cli, outcome

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CASE = ["prob tp p,bar=1 t,k=1000,3000 o/f=8", H2_O2, "outp siunit transport", "end"]
GAS = 4 + 54 + 4 + 4  # where the first gas record of thermo.lib begins
ENTRY = 12 + 4     # where the first entry of trans.lib begins


def put(data, at, fmt, *values):
    data = bytearray(data)
    struct.pack_into(fmt, data, at, *values)
    return bytes(data)


def swapped_range(data):
    """The first viscosity range of the first entry running from its upper temperature down."""
    low, high = struct.unpack_from("<2d", data, ENTRY + 32)
    return put(data, ENTRY + 32, "<2d", high, low)


def zeroed(data):
    """700 bytes in the middle of the file zeroed: the size stays, the records do not."""
    at = len(data) // 2
    return data[:at] + bytes(700) + data[at + 700:]


def more_entries(data):
    g, p, n = struct.unpack_from("<3i", data, 4 + 32)
    return put(data, 4 + 32, "<3i", g, p, n + 1)


DAMAGES = {
    "trans.lib cut short": ("trans.lib", lambda d: d[:-10]),
    "trans.lib with a NaN coefficient": ("trans.lib", lambda d: put(d, ENTRY + 32 + 16, "<d", math.nan)),
    "trans.lib counting -5 entries": ("trans.lib", lambda d: put(d, 4, "<i", -5)),
    "trans.lib with a backward range": ("trans.lib", swapped_range),
    "thermo.lib cut short": ("thermo.lib", lambda d: d[:len(d) // 2]),
    "thermo.lib zeroed at full size": ("thermo.lib", zeroed),
    "thermo.lib with a NaN coefficient": ("thermo.lib", lambda d: put(d, GAS + 103 + 16, "<d", math.nan)),
    "thermo.lib promising an entry more": ("thermo.lib", more_entries),
}


def write_case(directory, lines, name="case.inp"):
    path = directory / name
    path.write_text("\n".join(lines) + "\n")
    return path


def command(capsys, *args):
    """vorel ARGS in this process: its status and what it said on standard error."""
    status = cli.main(list(args))
    return status, capsys.readouterr().err


@pytest.fixture(scope="module")
def clean(tmp_path_factory):
    """A first run of the case in a fresh directory: its report and the libraries it compiled."""
    directory = tmp_path_factory.mktemp("clean")
    case = write_case(directory, CASE)
    assert cli.main(["run", "--quiet", str(case)]) == 0
    return {name: (directory / name).read_bytes() for name in ("case.out", "thermo.lib", "trans.lib")}


def beside(tmp_path, clean, lines=CASE):
    """The case beside the libraries the clean run compiled."""
    for name in ("thermo.lib", "trans.lib"):
        (tmp_path / name).write_bytes(clean[name])
    return write_case(tmp_path, lines)


@pytest.mark.parametrize("damage", DAMAGES)
def test_a_damaged_library_is_compiled_again(tmp_path, clean, capsys, damage):
    name, spoil = DAMAGES[damage]
    case = beside(tmp_path, clean)
    (tmp_path / name).write_bytes(spoil(clean[name]))
    assert cli.needs_compile(str(tmp_path))
    status, err = command(capsys, "run", "--quiet", str(case))
    assert (status, err) == (0, "")
    for produced in ("thermo.lib", "trans.lib", "case.out"):
        assert (tmp_path / produced).read_bytes() == clean[produced], produced
    assert not cli.needs_compile(str(tmp_path))


@pytest.mark.parametrize("damage, status, message", [
    ("trans.lib cut short", 3, "trans.lib: TRUNCATED RECORD (READTR)"),
    ("trans.lib with a NaN coefficient", 3, "trans.lib: ENTRY 1 IS DAMAGED AND LEFT OUT (READTR)"),
    ("trans.lib counting -5 entries", 3, "trans.lib: NEGATIVE ENTRY COUNT (READTR)"),
    ("thermo.lib cut short", 1, "thermo.lib: TRUNCATED RECORD (REACT)"),
    ("thermo.lib zeroed at full size", 1, "thermo.lib: RECORD LENGTH MISMATCH (REACT)"),
])
def test_a_library_damaged_after_the_check_fails_the_run(tmp_path, clean, capsys, monkeypatch, damage, status,
                                                         message):
    # Damaged after the command looked (by another program, say): the run meets it.
    name, spoil = DAMAGES[damage]
    case = beside(tmp_path, clean)
    (tmp_path / name).write_bytes(spoil(clean[name]))
    monkeypatch.setattr(cli, "needs_compile", lambda directory: False)
    got, err = command(capsys, "run", "--quiet", "--no-recover", str(case))
    assert got == status
    (line,) = err.splitlines()
    assert line.startswith(f"vorel: the run of {case} ") and "ERROR READING " in line and message in line
    record = outcome()
    assert any(m["kind"] == "library" and message in m["text"]
               for m in record["fatal"] + [m for c in record["cases"] for m in c["messages"]])


def bundled_thermo():
    return open(cli.LIBRARY_TEXT, encoding="ascii").read().splitlines()


def bundled_entries(count):
    """The first count entries of the bundled transport text."""
    lines = open(_runner.TRANSPORT_TEXT, encoding="ascii").read().split("\n")
    out, k = [], 0
    for _ in range(count):
        n = int(lines[k][35]) + int(lines[k][37])
        out += lines[k:k + 1 + n]
        k += 1 + n
    return out


def backward(entry):
    """The entry with the temperatures of its first line swapped."""
    first = entry[1]
    return [entry[0], first[:2] + first[11:20] + first[2:11] + first[20:]] + entry[2:]


@pytest.mark.parametrize("text, message", [
    (["tran"] + bundled_entries(2), "NO end MARKER BEFORE THE prob DATASET: trans.lib IS LEFT AS IT WAS"),
    (["tran"] + backward(bundled_entries(1)) + ["end"],
     "O VISCOSITY RANGE 1 FROM 1.5000E+04 TO 2.0000E+02 K: THE RANGE RUNS BACKWARDS"),
    (["ther"] + bundled_thermo()[:-1],  # all but its last line, END REACTANTS
     "ERROR IN PROCESSING thermo.inp AT OR NEAR prob tp p,bar=1 (UTHERM)"),
], ids=["tran without its end marker", "tran with a backward range", "ther without its end marker"])
def test_a_text_that_does_not_compile_keeps_the_former_library(tmp_path, clean, capsys, text, message):
    case = beside(tmp_path, clean, text + CASE)
    status, err = command(capsys, "run", "--quiet", str(case))
    assert status == 1 and err.startswith(f"vorel: the run of {case} failed: ") and message in err
    for name in ("thermo.lib", "trans.lib"):
        assert (tmp_path / name).read_bytes() == clean[name], name
    # and the runs after it read the former library
    write_case(tmp_path, CASE)
    assert command(capsys, "run", "--quiet", str(case)) == (0, "")
    assert (tmp_path / "case.out").read_bytes() == clean["case.out"]


def thermo_entries(names):
    """The header of the bundled species text and the entries of these names."""
    lines = bundled_thermo()
    out = [lines[0]]
    for name in names:
        k = next(i for i, line in enumerate(lines) if line[:15].rstrip() == name)
        out += lines[k:k + 2 + 3 * int(lines[k + 1][:2])]
    return out + ["END PRODUCTS", "END REACTANTS"]


@pytest.mark.parametrize("keyword, library, text", [
    ("ther", "thermo.lib", lambda: thermo_entries(["H2", "O2", "H2O", "OH"])),
    ("tran", "trans.lib", lambda: bundled_entries(5) + ["end"]),
])
def test_buffered_lines_compile_their_own_text(tmp_path, clean, keyword, library, text):
    # The same text compiled from the input file and from buffered lines (the file then
    # holds other lines) gives the same library, and the case after it runs.
    lines = [keyword] + text() + CASE[:2] + ["end"]
    assert len(lines) <= 50
    compiled = {}
    for source in ("file", "buffer"):
        directory = tmp_path / source
        directory.mkdir()
        for name in ("thermo.lib", "trans.lib"):
            (directory / name).write_bytes(clean[name])
        py_vorel.kio_comm.nlinesset[()] = 0
        if source == "file":
            write_case(directory, lines)
        else:
            write_case(directory, ["# the lines of this run are buffered"])
            for i, line in enumerate(lines, start=1):
                py_vorel.setinpline(i, line)
        py_vorel.py_vorel(f"{directory}/", "case.inp", 1, 1)
        py_vorel.kio_comm.nlinesset[()] = 0
        record = outcome()
        assert not record["fatal"] and [p["status"] for p in record["cases"][0]["points"]] == ["converged"] * 2
        compiled[source] = (directory / library).read_bytes()
    assert compiled["buffer"] == compiled["file"] != clean[library]


@pytest.fixture(scope="module")
def alone(tmp_path_factory):
    """Two cases, each run alone in a fresh directory: their reports and the libraries."""
    reports = {}
    for name, lines in PAIR.items():
        directory = tmp_path_factory.mktemp("alone")
        assert cli.main(["run", "--quiet", str(write_case(directory, lines, name))]) == 0
        reports[name] = (directory / name).with_suffix(".out").read_bytes()
    return reports


PAIR = {"tp.inp": ["prob tp p,bar=1,10 t,k=2000,3000 o/f=8", H2_O2, "end"],
        "hp.inp": ["prob hp p,bar=1 o/f=6,8", H2_O2, "end"]}


@pytest.mark.parametrize("trial", range(5))
@pytest.mark.parametrize("what", ["run", "compile"])
def test_two_first_runs_at_once(tmp_path, clean, alone, what, trial):
    # Two commands started together in a directory that has no library yet: both end
    # well, and so do the libraries.
    def args(name, lines):
        return ["run", str(write_case(tmp_path, lines, name))] if what == "run" else ["compile", str(tmp_path)]
    runs = [subprocess.Popen([sys.executable, "-m", "vorel", "--quiet", *args(name, lines)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for name, lines in PAIR.items()]
    for run in runs:
        out, err = run.communicate(timeout=300)
        assert (run.returncode, out, err) == (0, "", "")
    if what == "run":
        for name in PAIR:
            assert (tmp_path / name).with_suffix(".out").read_bytes() == alone[name], name
    for name in ("thermo.lib", "trans.lib"):
        assert (tmp_path / name).read_bytes() == clean[name], name
    assert not any(n.startswith(".vorel-compile-") or n.startswith("vorel-thermo") for n in os.listdir(tmp_path))
