"""Two runs of the command at once in one directory give the reports each gives alone."""

import os
import subprocess
import sys

TRIALS = 20
BATCH = 4  # pairs started ahead, so that their start-up overlaps the runs before them

# The command's own main, started ahead and held at its first line until both of a pair
# are ready: the two runs then begin together, not a start-up apart.
HELD = "import sys, py_vorel, vorel.cli; sys.stdin.read(1); sys.exit(vorel.cli.main(sys.argv[1:]))"

PRESSURES = (1, 3, 10, 30, 100, 200)


def case_text(oxidant, o_f):
    """Cases with transport properties, one per pressure: each case reads its species and
    transport data through the engine's scratch file."""
    return "".join(f"prob tp p,bar={p} t,k=1200,2400,3600 o/f={o_f}\n"
                   f"reac fuel H2 wt%=100 t,k=298.15\n"
                   f"     oxid {oxidant} wt%=100 t,k=298.15\n"
                   f"output siunit transport\nend\n" for p in PRESSURES)


# Other mixtures, so that what one run reads of the other's scratch records is wrong.
CASES = {"h2o2.inp": case_text("O2", 8), "h2air.inp": case_text("Air", 34)}


def vorel(*args, cwd):
    return subprocess.run([sys.executable, "-m", "vorel", *args], capture_output=True, text=True, timeout=120,
                          cwd=cwd)


def held(directory):
    return [subprocess.Popen([sys.executable, "-c", HELD, "--quiet", "run", name], cwd=directory, text=True,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            for name in CASES]


def release(pair):
    for p in pair:
        p.stdin.write("go")
        p.stdin.flush()
    said = [p.communicate(timeout=120) for p in pair]
    return [(p.returncode, out + err) for p, (out, err) in zip(pair, said)]


def end(pairs):
    """Ends the processes a failure left held."""
    for p in (p for pair in pairs for p in pair):
        if p.poll() is None:
            p.kill()
        p.communicate()


def test_two_runs_at_once_in_one_directory_give_the_reports_of_runs_alone(tmp_path):
    alone = {}
    for name, text in CASES.items():
        (tmp_path / name).write_text(text)
        done = vorel("--quiet", "run", name, cwd=tmp_path)  # the first compiles the libraries
        assert done.returncode == 0 and done.stderr == "", done.stderr
        alone[name] = (tmp_path / name).with_suffix(".out").read_text()
        assert alone[name].count("VISC,MILLIPOISE") == len(PRESSURES)
    assert alone["h2o2.inp"] != alone["h2air.inp"]

    lost = []
    for start in range(0, TRIALS, BATCH):
        pairs = [held(tmp_path) for _ in range(min(BATCH, TRIALS - start))]
        try:
            for trial, pair in enumerate(pairs, start=start + 1):
                for (status, text), name in zip(release(pair), CASES):
                    report = (tmp_path / name).with_suffix(".out").read_text()
                    if status != 0 or text or report != alone[name]:
                        lost.append(f"trial {trial}, {name}: status {status}, report "
                                    f"{'as alone' if report == alone[name] else 'not as alone'}: {text}")
        finally:
            end(pairs)
    assert not lost, "\n".join(lost)
    # no trace of the lock is left beside the cases
    assert sorted(os.listdir(tmp_path)) == sorted(
        [*CASES, "h2o2.out", "h2air.out", "temp.dat", "thermo.lib", "trans.lib"])
