"""The vorel command's exit statuses and what it says of a run that loses points, decided
from the engine's record of the run; its options before or after the command."""

import subprocess
import sys

import pytest

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CASES = {
    "good": ["prob tp p,bar=1,10 t,k=2000,3000 o/f=8", H2_O2, "end"],
    # 30000 K is beyond the species data (to 20000 K): the problem stops there and never
    # reaches 50000 K
    "partial": ["prob tp p,bar=1 t,k=3000,30000,50000 o/f=8", H2_O2, "end"],
    "skipped": ["prob tp p,bar=1 o/f=8", H2_O2, "end", "prob tp p,bar=1 t,k=3000 o/f=8", H2_O2, "end"],
}


def vorel(*args):
    return subprocess.run([sys.executable, "-m", "vorel", *args], capture_output=True, text=True, timeout=300)


@pytest.fixture(scope="module")
def cases(tmp_path_factory):
    """The cases beside one compiled library (compiled by the first run)."""
    directory = tmp_path_factory.mktemp("statuses")
    paths = {}
    for name, lines in CASES.items():
        paths[name] = directory / f"{name}.inp"
        paths[name].write_text("\n".join(lines) + "\n")
    compiled = vorel("compile", "--quiet", str(directory))
    assert compiled.returncode == 0, compiled.stderr
    return paths


def lost_line(case, detail):
    return f"vorel: the run of {case} is incomplete: {detail} (see {case.with_suffix('.out')})"


@pytest.mark.parametrize("name, status, detail", [
    ("good", 0, None),
    ("partial", 3, "case 1: 2 of 3 points lost (2-3), point 2: THE TEMPERATURE= 0.3000E+05 IS OUT OF RANGE FOR "
                   "POINT 2(EQLBRM); CALCULATIONS STOPPED AFTER POINT 2(EQLBRM); the point lies beyond the species "
                   "data: assign a state within the library's temperature range"),
    ("skipped", 3, "case 1 skipped: ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT); "
                   "FATAL ERROR IN DATASET (INPUT); correct the dataset named in the message"),
])
def test_status_and_the_cases_that_lost_points(cases, name, status, detail):
    case = cases[name]
    done = vorel("run", str(case))
    assert done.returncode == status
    assert done.stdout == f"report: {case.with_suffix('.out')}\n"  # the report is there either way
    assert done.stderr.splitlines() == ([lost_line(case, detail)] if detail else [])


@pytest.mark.parametrize("where", ["before", "after the command", "after the case"])
@pytest.mark.parametrize("name, status", [("good", 0), ("partial", 3)])
def test_quiet_wherever_it_is_given(cases, where, name, status):
    case = str(cases[name])
    args = {"before": ["--quiet", "run", case], "after the command": ["run", "--quiet", case],
            "after the case": ["run", case, "--quiet"]}[where]
    done = vorel(*args)
    assert (done.returncode, done.stdout) == (status, "")
    assert len(done.stderr.splitlines()) == (status != 0)  # errors are said all the same


def test_quiet_before_compile(tmp_path):
    done = vorel("--quiet", "compile", str(tmp_path))
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")


def test_help_gives_the_statuses():
    for args in (["--help"], ["run", "--help"]):
        text = vorel(*args).stdout
        assert "exit status:" in text
        for status in ("0  every case ran", "1  the run failed", "2  the command line is wrong",
                       "3  the run is incomplete"):
            assert status in text, (args, status)
