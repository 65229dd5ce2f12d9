"""Speed of a whole rocket run against Cantera, same process: the reference of the tests
and a loop as a Cantera user writes it.

    python bench/bench_rocket.py [--repeat N]

The case: liquid hydrogen and oxygen, O/F 6, 70 bar, an 8-column page (chamber, throat,
three pressure ratios, one subsonic and two supersonic area ratios) in equilibrium, on
the bundled species library (H/O gases). The engine's time is a whole driver run without
a report file (input, species selection from "thermo.lib", the page); the reference's is
tests/support/rocket_reference.py computing the same columns (chamber, throat by sound
speed, exits by pressure ratio and by area ratio) on the species data the engine loaded.
Prints both times per run and their ratio, twice: on the whole bundled library (where
reading and selecting from its ~1,350 entries takes most of the engine's run), and on a
library compiled from the same text with only the entries the case uses (its H/O gases
and the two liquid reactants), where the run is the rocket problem itself. Not a test:
the figures depend on the machine.

The test reference is built for agreement, not speed: it rebuilds its Solution each run
and finds every state by a bracketed root at 1e-12 (the throat by central differences),
so the ratio against it overstates the engine's lead. The fair side is the user's loop of
bench/cantera_user.py: the Solution built once, `equilibrate("HP")` for the chamber,
`equilibrate("SP")` along the expansion, secant steps for the throat and the area ratios
with the equilibrium sound speed by a finite difference (its Isp is checked against the
engine's, 1e-3).
"""

import argparse
import os
import sys
import tempfile
import time

import py_vorel
from vorel import cli

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "tests"))
from support.rocket_reference import RocketReference  # noqa: E402
import cantera_user  # noqa: E402

LIBRARY_TEXT = os.path.join(HERE, os.pardir, "python", "vorel", "data", "thermo.inp")
PC, RATIOS, SUBSONIC, SUPERSONIC = 70.0, (10.0, 100.0, 1000.0), (1.5,), (5.0, 25.0)
LINES = [f"prob case=LOX-LH2 rocket equilibrium p,bar={PC:g} o/f=6 pi/p=10,100,1000 sub=1.5 sup=5,25",
         "reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188",
         "only H H2 O O2 OH H2O HO2 H2O2", "output siunit", "end"]


GASES = LINES[2].split()[1:]
REACTANTS = ["H2(L)", "O2(L)"]


def case_library_text():
    """The bundled text with only the case's gases and reactants."""
    lines = open(LIBRARY_TEXT, encoding="ascii").read().split("\n")
    out, i, section = [lines[0]], 1, 0
    while i < len(lines):
        if lines[i].startswith("END"):
            out.append(lines[i])
            section += 1
            i += 1
            if section == 2:
                break
            continue
        nranges = int(lines[i + 1][0:2])
        size = 2 + (3 * nranges if nranges > 0 else 1)
        if lines[i][:15].rstrip() in (GASES if section == 0 else REACTANTS):
            out += lines[i:i + size]
        i += size
    return "\n".join(out) + "\n"


def compile_case_library(work):
    with open(os.path.join(work, "lib.inp"), "w", encoding="ascii") as f:
        f.write("ther\n" + case_library_text())
    cli.run_engine(work, "lib.inp")


def timed(work, repeat):
    """(engine, reference) seconds per run."""
    open(os.path.join(work, "case.inp"), "w").close()
    py_vorel.kio_comm.nlinesset = 0
    for i, line in enumerate(LINES, start=1):
        py_vorel.setinpline(i, line)
    py_vorel.py_vorel(work + "/", "case.inp", 0, 1)  # the library decoded once per process
    start = time.perf_counter()
    for _ in range(repeat):
        py_vorel.py_vorel(work + "/", "case.inp", 0, 1)
    engine = (time.perf_counter() - start) / repeat
    assert int(py_vorel.indx.npt) == 8, "the case fills one page of eight columns"
    isp = float(py_vorel.rockt.spim[7])
    runs = max(1, repeat // 10)
    RocketReference(LIBRARY_TEXT).run(PC, RATIOS, SUBSONIC, SUPERSONIC)  # Cantera's first-use costs
    start = time.perf_counter()
    for _ in range(runs):
        columns = RocketReference(LIBRARY_TEXT).run(PC, RATIOS, SUBSONIC, SUPERSONIC)
    reference = (time.perf_counter() - start) / runs
    assert abs(columns[7]["isp"] - isp) <= 1e-4 * isp, "engine and reference agree"
    user = user_loop(RocketReference(LIBRARY_TEXT), runs * 4, isp)
    return engine, reference, user


def user_loop(reference, runs, isp):
    """Seconds per run of a user's Cantera loop on the reference's Solution (built once)."""
    import cantera as ct

    counted = cantera_user.Counted(reference.gas)
    h0 = reference.h0 * ct.gas_constant
    x0 = {"H2": 1.0 / 2.01588, "O2": 6.0 / 31.9988}
    got = cantera_user.rocket(counted, h0, x0, PC * 1e5, RATIOS, SUPERSONIC)
    assert abs(got["exits"][-1]["isp"] - isp) <= 1e-3 * isp, "the user's loop and the engine agree"
    counted.calls = 0
    start = time.perf_counter()
    for _ in range(runs):
        cantera_user.rocket(counted, h0, x0, PC * 1e5, RATIOS, SUPERSONIC)
    user_loop.equilibria = counted.calls // runs
    return (time.perf_counter() - start) / runs


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--repeat", type=int, default=50, help="engine runs (the reference runs a tenth as many)")
    args = parser.parse_args(argv)
    for label, compile_into in (("bundled library", cli.compile_library), ("case library", compile_case_library)):
        with tempfile.TemporaryDirectory() as work:
            compile_into(work)
            # A library written less than 2 s ago is compared byte by byte at every run
            # (its file times cannot yet tell a later change); time the settled state.
            time.sleep(2.1)
            engine, reference, user = timed(work, args.repeat)
        print(f"{label}:")
        print(f"  engine    {1e3 * engine:9.3f} ms per run of 8 columns")
        print(f"  reference {1e3 * reference:9.3f} ms per run of 8 columns (the tests' reference)")
        print(f"  ratio     {reference / engine:9.1f}x")
        print(f"  user loop {1e3 * user:9.3f} ms per run (chamber, throat, 3 pressure and 2 area ratios; "
              f"{user_loop.equilibria} equilibria)")
        print(f"  ratio     {user / engine:9.1f}x  (the fair one)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
