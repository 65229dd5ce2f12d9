"""The interface's runs leave the process's working directory alone, and their private
directories go with their processes."""

import os
import signal
import subprocess
import sys
import threading
import time

import pytest

import vorel
from vorel import _runner, cli

H2O2 = [vorel.Reactant("H2", role="fuel", amount=100), vorel.Reactant("O2", role="oxid", amount=100)]
CASE = "prob tp p,bar=1 t,k=1500,3000 o/f=8\nreac fuel H2 wt%=100 t,k=298.15\n     oxid O2 wt%=100 t,k=298.15\n" \
       "output siunit transport\nend\n"

# A process that makes its private directory with one run, says where it is, and waits.
CHILD = """
import os, signal, sys, time
if sys.argv[1] == "handler":  # a handler of the program's own, set before vorel's
    def stop(signum, frame):
        print("stopped", flush=True)
        sys.exit(3)
    signal.signal(signal.SIGTERM, stop)
import vorel
from vorel import _runner
vorel.equilibrium([vorel.Reactant("H2", role="fuel", amount=100), vorel.Reactant("O2", role="oxid", amount=100)],
                  "tp", p=1, t=3000, o_f=8)
print(os.getpid(), _runner.workdir(), flush=True)
if sys.argv[1] != "exit":
    time.sleep(60)
"""


def test_relative_files_of_another_thread_stay_in_the_current_directory(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    here = os.getcwd()
    private = _runner.workdir()
    stop, written, seen = threading.Event(), [], set()

    def write():
        while not stop.is_set():
            name = f"note-{len(written)}.txt"
            with open(name, "w") as f:
                f.write(name)
            written.append(name)
            seen.add(os.getcwd())

    writer = threading.Thread(target=write)
    writer.start()
    # the engine holds the interpreter while it runs: the writer's turns come between runs,
    # so the runs go on until it has had many (within a bound)
    pressures, runs, deadline = (1, 3, 10, 30, 100), 0, time.monotonic() + 30
    try:
        while runs < len(pressures) or (len(written) < 100 and time.monotonic() < deadline):
            result = vorel.equilibrium(H2O2, "tp", p=pressures[runs % len(pressures)], t=[1500, 2500, 3500],
                                       o_f=8, transport=True)
            assert (result.table["status"] == "converged").all()
            runs += 1
    finally:
        stop.set()
        writer.join()
    assert len(written) >= 100 and seen == {here}
    assert sorted(n for n in os.listdir(tmp_path) if n.startswith("note-")) == sorted(written)
    assert not [n for n in os.listdir(private) if n.startswith("note-")]


def run_engine_without_chdir(monkeypatch, directory):
    """cli.run_engine of the case in directory; returns the record, the report and whether
    the working directory was changed for it."""
    changed = []
    real = os.chdir
    monkeypatch.setattr(os, "chdir", lambda path: (changed.append(path), real(path)))
    record = cli.run_engine(str(directory), "case.inp")
    monkeypatch.setattr(os, "chdir", real)
    return record, (directory / "case.out").read_text(), bool(changed)


@pytest.fixture(scope="module")
def plain_report(tmp_path_factory):
    d = tmp_path_factory.mktemp("plain")
    cli.compile_library(str(d))
    (d / "case.inp").write_text(CASE)
    record = cli.run_engine(str(d), "case.inp")
    assert not record["fatal"] and record["cases"][0]["points"][-1]["status"] == "converged"
    return (d / "case.out").read_text()


@pytest.mark.parametrize("cwd, folder, changes", [
    ("", "cases", False),  # its absolute path
    ("my work", "cases", False),  # its path from the current directory: the absolute one has a blank
    ("", "c" * 180, False),  # the same: the absolute one is too long
    ("my work", "my cases", True),  # a blank in both: run from inside the directory
    ("", "c" * 190, True),  # the input's name too long after either
])
def test_the_engine_is_told_the_directory_by_its_prefix(tmp_path, monkeypatch, plain_report, cwd, folder, changes):
    (tmp_path / cwd).mkdir(exist_ok=True)
    directory = tmp_path / cwd / folder
    directory.mkdir()
    cli.compile_library(str(directory))
    (directory / "case.inp").write_text(CASE)
    monkeypatch.chdir(tmp_path / cwd)
    record, report, changed = run_engine_without_chdir(monkeypatch, directory)
    assert changed == changes
    assert not record["fatal"] and report == plain_report
    assert os.getcwd() == str(tmp_path / cwd)
    assert not (tmp_path / cwd / "temp.dat").exists()


def child(tmp, how):
    env = dict(os.environ, TMPDIR=str(tmp))
    p = subprocess.Popen([sys.executable, "-c", CHILD, how], env=env, text=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    pid, path = p.stdout.readline().split(maxsplit=1)
    return p, int(pid), path.strip()


def own_directories(base, pid):
    return [n for n in os.listdir(base) if n.startswith(f"vorel-api-{pid}-")]


@pytest.mark.parametrize("how, status", [("wait", -signal.SIGTERM), ("handler", 3)])
@pytest.mark.parametrize("tmp", ["tmp", "my tmp"])
def test_sigterm_removes_the_private_directory(tmp_path, how, status, tmp):
    (tmp_path / tmp).mkdir()
    p, pid, path = child(tmp_path / tmp, how)
    assert " " not in path and os.path.isdir(path)
    if " " not in tmp:
        assert os.path.dirname(path) == str(tmp_path / tmp)
    p.send_signal(signal.SIGTERM)
    out, err = p.communicate(timeout=60)
    assert p.returncode == status, err
    assert out == ("stopped\n" if how == "handler" else "")  # the program's handler was run
    assert not os.path.exists(path) and not own_directories(os.path.dirname(path), pid)


def test_the_directories_of_dead_processes_go_when_the_next_one_makes_its_own(tmp_path):
    killed, killed_pid, killed_path = child(tmp_path, "wait")
    killed.kill()
    killed.wait()
    assert os.path.isdir(killed_path)  # nothing can catch SIGKILL

    dead = subprocess.Popen(["true"])
    dead.wait()
    me = os.getpid()  # runs, and started before any directory below was made
    made = {f"vorel-api-{dead.pid}-abcdefgh": "gone",
            f"vorel-api-{me}-live_dir": "kept",
            f"vorel-api-{dead.pid}-toolongname": "kept",  # not a name of the project's
            f"vorel-api-abcdefgh": "kept",
            f"other-{dead.pid}-abcdefgh": "kept"}
    if os.path.exists("/proc/self/stat"):
        made[f"vorel-api-{me}-reused00"] = "gone"  # older than the process that has its pid now
    for name in made:
        (tmp_path / name).mkdir()
        (tmp_path / name / "thermo.lib").write_text("")
    past = time.time() - 10 * 24 * 3600
    if f"vorel-api-{me}-reused00" in made:
        os.utime(tmp_path / f"vorel-api-{me}-reused00", (past, past))
    (tmp_path / f"vorel-api-{dead.pid}-file0000").write_text("")  # a file, not a directory of ours

    later, later_pid, later_path = child(tmp_path, "exit")
    assert later.wait(timeout=60) == 0
    assert not os.path.exists(later_path)  # its own went at its exit
    kept = sorted(n for n, fate in made.items() if fate == "kept") + [f"vorel-api-{dead.pid}-file0000"]
    assert sorted(os.listdir(tmp_path)) == sorted(kept)
