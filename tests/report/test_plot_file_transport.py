"""The transport columns of the plot file: conductivity and Prandtl number of the kind of
results the page holds (with equilibrium reactions in an equilibrium run, frozen in a
frozen one), viscosity, per point as the report's transport rows give them."""

import os

import numpy as np
import pytest

import py_vorel
from support import run_case

REACTANTS = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"

# problem, plot names (t, cond, pran, vis), the report section and members the columns hold
# and the members of the other kind. From 2500 K the reactions raise the conductivity to
# about twice the frozen value and more; in the frozen rocket only its chamber holds
# equilibrium values, the other points none.
CASES = {
    "equilibrium": ("prob tp p,bar=1,10 t,k=2500,3000,3500 o/f=8", "t cond pran vis",
                    "WITH EQUILIBRIUM REACTIONS", ("coneql", "preql"), ("confro", "prfro")),
    "frozen": ("prob rocket p,bar=50 o/f=6 pi/p=10,100", "tfz condfz pranfz visfz",
               "WITH FROZEN REACTIONS", ("confro", "prfro"), ("coneql", "preql")),
}


def section_row(report, section, label):
    start = next(n for n, line in enumerate(report) if line.strip() == section)
    line = next(line for line in report[start:] if line.startswith(" " + label))
    return np.array([float(v) for v in line[len(label) + 1:].split()])


@pytest.mark.parametrize("case", CASES)
def test_transport_columns_are_the_results_own_kind(library_dir, case):
    problem, names, section, own, other = CASES[case]
    trpts = py_vorel.trpts
    for member in own + other:  # nothing carried over from the case before
        getattr(trpts, member)[:] = -1.0
    report = run_case(library_dir, [problem, REACTANTS, "outp siunit transport plot " + names, "end"], read_data=1)
    with open(os.path.join(str(library_dir), "case.plt")) as f:
        rows = np.array([[float(v) for v in line.split()] for line in f.read().split("\n")[:-1]])
    npt = int(py_vorel.indx.npt)
    assert rows.shape == (npt, 4) and npt >= 4
    for m, (mine, theirs) in enumerate(zip(own, other), start=1):
        want, wrong = np.array(getattr(trpts, mine)[:npt]), np.array(getattr(trpts, theirs)[:npt])
        # The two kinds differ at every point by far more than the plot file's 5 digits.
        assert np.all(np.abs(want - wrong) > 1e-2 * want), (mine, theirs)
        assert rows[:, m] == pytest.approx(want, rel=1e-4), mine
        # ... and the member is the one the report's section gives (4 decimals)
        label = "CONDUCTIVITY" if m == 1 else "PRANDTL NUMBER"
        assert section_row(report, section, label) == pytest.approx(want, abs=6e-5), label
    assert rows[:, 3] == pytest.approx(np.array(trpts.vis[:npt]), rel=1e-4)
    assert rows[:, 0] == pytest.approx(np.array(py_vorel.prtout.ttt[:npt]), rel=1e-4)
