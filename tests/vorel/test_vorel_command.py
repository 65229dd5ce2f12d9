"""The vorel command: a first run on the bundled library, compiling only when needed, and
its error paths (one line on standard error, a non-zero status)."""

import os
import shutil
import subprocess
import sys

import pytest

from vorel import _runner, cli

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
EXAMPLES = os.path.join(ROOT, "examples")


def vorel(*args, cwd=None):
    return subprocess.run([sys.executable, "-m", "vorel", *args], capture_output=True, text=True, timeout=300,
                          cwd=cwd)


def example(tmp_path, name):
    shutil.copy(os.path.join(EXAMPLES, name), tmp_path / name)
    return str(tmp_path / name)


def test_first_run_compiles_the_library_then_reuses_it(tmp_path):
    case = example(tmp_path, "h2o2_tp.inp")
    first = vorel("run", case)
    assert first.returncode == 0, first.stderr
    assert first.stderr == ""
    report = str(tmp_path / "h2o2_tp.out")
    assert first.stdout.splitlines() == [f"species library compiled: {tmp_path / 'thermo.lib'}", f"report: {report}"]
    assert "THERMODYNAMIC PROPERTIES FITTED TO" in open(report).read()
    assert sorted(os.listdir(tmp_path)) == ["h2o2_tp.inp", "h2o2_tp.out", "temp.dat", "thermo.lib", "trans.lib"]

    stamp = os.stat(tmp_path / "thermo.lib").st_mtime_ns
    again = vorel("run", case)
    assert again.returncode == 0 and again.stdout.splitlines() == [f"report: {report}"]
    assert os.stat(tmp_path / "thermo.lib").st_mtime_ns == stamp

    old = os.path.getmtime(cli.LIBRARY_TEXT) - 10
    os.utime(tmp_path / "thermo.lib", (old, old))  # older than the bundled text: compiled again
    third = vorel("run", case, "--quiet")
    assert third.returncode == 0 and third.stdout == ""
    assert os.path.getmtime(tmp_path / "thermo.lib") > old + 5


def test_an_empty_library_beside_the_case_is_replaced(tmp_path):
    case = example(tmp_path, "h2o2_tp.inp")
    (tmp_path / "thermo.lib").write_bytes(b"")  # what a run without a library text leaves
    done = vorel("run", case)
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("species library compiled: ")


@pytest.mark.parametrize("name", sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".inp")))
def test_examples_run_on_the_bundled_library(tmp_path, name):
    done = vorel("run", example(tmp_path, name), "--quiet")
    assert done.returncode == 0, done.stderr
    report = open(tmp_path / (name.split(".")[0] + ".out")).read()
    assert "WARNING" not in report


def test_plot_file_is_named(tmp_path):
    (tmp_path / "p.inp").write_text("prob tp p,bar=1 t,k=3000\nreac fuel H2 wt%=100 t,k=298.15\n"
                                    "     oxid O2 wt%=100 t,k=298.15\noutput plot t p\nend\n")
    done = vorel("run", str(tmp_path / "p.inp"))
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines()[-2:] == [f"report: {tmp_path / 'p.out'}", f"plot file: {tmp_path / 'p.plt'}"]


def test_compile_writes_only_the_library(tmp_path):
    done = vorel("compile", "--quiet", cwd=tmp_path)
    assert done.returncode == 0 and done.stdout == "", done.stderr
    assert sorted(os.listdir(tmp_path)) == ["thermo.lib", "trans.lib"]  # its scratch files went with it
    assert cli.library_date(str(tmp_path / "thermo.lib")) == _runner.text_date(cli.LIBRARY_TEXT)
    done = vorel("compile", str(tmp_path))
    assert done.stdout == f"species library compiled: {tmp_path / 'thermo.lib'}\n"


def failure(done):
    assert done.returncode == 1
    assert done.stdout == ""
    lines = done.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith("vorel: ")
    return lines[0]


def test_a_directory_with_blanks_in_its_name(tmp_path):
    # the engine's prefix would end at the blank: the command runs from inside the directory
    folder = tmp_path / "my cases"
    folder.mkdir()
    done = vorel("run", example(folder, "h2o2_tp.inp"), cwd=str(tmp_path))
    assert done.returncode == 0, done.stderr
    assert "THERMODYNAMIC PROPERTIES FITTED TO" in (folder / "h2o2_tp.out").read_text()
    shutil.copy(folder / "h2o2_tp.inp", folder / "with blank.inp")
    refused = vorel("run", str(folder / "with blank.inp"))
    assert refused.returncode == 1 and refused.stdout == ""
    assert refused.stderr == "vorel: with blank.inp: a case file name must have no blanks and at most 200 characters\n"


def test_missing_case(tmp_path):
    assert failure(vorel("run", str(tmp_path / "none.inp"))) == f"vorel: {tmp_path / 'none.inp'} does not exist"


@pytest.mark.skipif(not os.path.isdir("/proc/self"), reason="needs a directory nobody can write in")
@pytest.mark.parametrize("args", [("compile", "/proc"), ("run", "/proc/version"), ("compile", "/nonexistent/dir")])
def test_directory_that_cannot_be_written(args):
    line = failure(vorel(*args))
    assert line in ("vorel: cannot write in /proc", "vorel: /nonexistent/dir is not a directory")


@pytest.mark.parametrize("lines, why", [
    (["prob tp p,bar=1 t,k=3000", "reac fuel Unobtainium wt%=100 t,k=298.15", "end"], "ERROR IN REACTANTS"),
    (["prob tp p,bar=1 t,k=3000", "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "only H2O O2",
      "end"], "FATAL ERROR"),  # no product holds carbon
    (["reac fuel H2 wt%=100 t,k=298.15", "end"], "FATAL ERROR"),
    # an enthalpy below that of the equilibrium at the data's lowest temperature
    (["prob hp p,bar=1 h/r=-2100 o/f=8", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"],
     ": ASSIGNED H/R = -2100.0000 LIES BELOW THE EQUILIBRIUM AT 200.00 K (H/R = -1963.2690), THE LOWEST "
     "TEMPERATURE OF THE DATA (EQLBRM); CALCULATIONS STOPPED AFTER POINT 0(EQLBRM); the point lies beyond the "
     "species data: assign a state within the library's temperature range"),
])
def test_failed_run(tmp_path, lines, why):
    (tmp_path / "bad.inp").write_text("\n".join(lines) + "\n")
    line = failure(vorel("run", "--quiet", "--no-recover", str(tmp_path / "bad.inp")))
    assert line.startswith(f"vorel: the run of {tmp_path / 'bad.inp'} failed: ") and why in line
    assert line.endswith(f"(see {tmp_path / 'bad.out'})")


def test_library_that_does_not_compile(tmp_path, monkeypatch):
    bad = tmp_path / "thermo.inp"
    text = open(cli.LIBRARY_TEXT).read().split("\n")
    text[3] = text[3][:60] + "not a number"  # the first range line: its last fields unreadable
    bad.write_text("\n".join(text))
    monkeypatch.setattr(_runner, "LIBRARY_TEXT", str(bad))
    with pytest.raises(cli.CommandError, match=r"compiling the species library failed: ERROR IN PROCESSING thermo.inp"
                                               r" AT OR NEAR Al\(cr\)"):
        cli.compile_library(str(tmp_path))
    assert not (tmp_path / "thermo.lib").exists()  # nothing half made is left in its place


def test_help():
    for args in (["--help"], ["run", "--help"], ["compile", "--help"]):
        done = vorel(*args)
        assert done.returncode == 0 and "usage: vorel" in done.stdout
