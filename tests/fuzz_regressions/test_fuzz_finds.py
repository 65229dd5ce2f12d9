"""The fuzzers' finds: every input under inputs/ replayed the way its target runs it
(fuzz/README.md), each in a fresh interpreter so that a crash shows as a failed row and
not as a lost session. A file is named after its target: keyword_input-*, library_text-*
or thermo_lib-*. The rows of FINDS say what the report must hold for a find."""

import json
import os
import pathlib

import pytest

from support import run_python

INPUTS = pathlib.Path(__file__).resolve().parent / "inputs"
TESTS = pathlib.Path(__file__).resolve().parent.parent

# The engine's own splitting of a keyword input: at most 50 lines of 132 characters.
MAX_LINES, LINE_LENGTH = 50, 132
THERMO_LIB_CASE = ["prob tp p=1 t=3000", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"]


def w15(text):
    return text.ljust(15)[:15]


# file: lines the report must hold
FINDS = {
    # nfz and nfr were cast to an integer unchecked: a value no integer holds is refused
    "keyword_input-nfz-beyond-int": [f" WARNING!!  UNACCEPTABLE NUMBER {w15('5e10')} (INPUT)"],
    "keyword_input-nfr-below-int": [f" WARNING!!  UNACCEPTABLE NUMBER {w15('-1e300')} (INPUT)"],
}

REPLAY = r"""
import json, os, sys
sys.path.insert(0, {tests!r})
import py_vorel
import vorel
from support import thermo_lib_writer
target, data, directory = {target!r}, open({path!r}, "rb").read(), {directory!r}

def buffered(lines):
    with open(os.path.join(directory, "case.inp"), "wb") as f:
        f.write(b"".join(l + b"\n" for l in lines))
    py_vorel.kio_comm.nlinesset[()] = 0
    for i, line in enumerate(lines, start=1):
        py_vorel.setinpline(i, line.decode("latin-1"))

if target == "keyword_input":
    thermo_lib_writer.write_standard(os.path.join(directory, "thermo.lib"))
    buffered([l[:{length}] for l in data.split(b"\n")[:{count}]])
elif target == "library_text":
    with open(os.path.join(directory, "case.inp"), "wb") as f:
        f.write(b"ther\n" + data)
    py_vorel.kio_comm.nlinesset[()] = 0
else:
    with open(os.path.join(directory, "thermo.lib"), "wb") as f:
        f.write(data)
    buffered([l.encode() for l in {case!r}])
py_vorel.py_vorel(directory + "/", "case.inp", 1, 1)
print(json.dumps(vorel.outcome()["cases_read"]))
"""


def replay(path, directory):
    target = path.name.split("-")[0]
    assert target in ("keyword_input", "library_text", "thermo_lib"), f"{path.name}: no target in its name"
    code = REPLAY.format(tests=str(TESTS), target=target, path=str(path), directory=str(directory),
                         length=LINE_LENGTH, count=MAX_LINES, case=THERMO_LIB_CASE)
    return run_python(code)


@pytest.mark.parametrize("name", sorted(p.name for p in INPUTS.iterdir()))
def test_find_replays(tmp_path, name):
    done = replay(INPUTS / name, tmp_path)
    assert done.returncode == 0, done.stderr[-2000:]
    json.loads(done.stdout.splitlines()[-1])  # the run ended and its record is readable
    report = tmp_path / "case.out"
    lines = [r.rstrip() for r in report.read_text("latin-1").split("\n")] if report.exists() else []
    for line in FINDS.get(name, []):
        assert line.rstrip() in lines, f"{name}: missing {line!r}"


def test_every_find_has_its_row():
    assert set(FINDS) <= {p.name for p in INPUTS.iterdir()}
