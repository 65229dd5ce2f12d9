"""The plot file of a run: each requested variable in its column, one row per point in
the order of the points, over two report columns; values checked against Cantera on the
same species data."""

import os

import numpy as np
import pytest

import py_vorel
from support import report as rs

PLOT = ["p", "t", "H2O", "h2o", "tfz", "rho", "mw", "son", "s", "g", "o/f"]
PRESSURES = [10.0, 1.0]
TEMPERATURES = [3000.0, 2800.0, 2600.0, 2400.0, 2200.0]
OF = 6.0
SENTINEL = -7.25


@pytest.fixture(scope="module")
def plot_rows(tmp_path_factory):
    directory = tmp_path_factory.mktemp("plot")
    lines = ["prob tp p,bar=%s t,k=%s o/f=%s" % (",".join(map(str, PRESSURES)), ",".join(map(str, TEMPERATURES)), OF),
             "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
             "outp siunit plot " + " ".join(PLOT),
             "end"]
    # A column no writer fills keeps what the plot rows held before the run.
    py_vorel.prtout.pltout[:] = SENTINEL
    rs.run_standard(directory, lines)
    with open(os.path.join(str(directory), "case.plt")) as f:
        text = f.read().split("\n")[:-1]
    return text


def test_rows_and_layout(plot_rows):
    # Ten points in two report columns (8 + 2): ten rows, pressure outermost.
    assert len(plot_rows) == 10
    for line in plot_rows:
        assert len(line) == 1 + 12 * len(PLOT) and line[0] == " "
    rows = np.array([[float(x) for x in line.split()] for line in plot_rows])
    points = [(p, t) for p in PRESSURES for t in TEMPERATURES]
    assert list(rows[:, 0]) == [p for p, _ in points]
    assert list(rows[:, 1]) == [t for _, t in points]
    # The frozen-only name has no column in equilibrium results.
    assert list(rows[:, 4]) == [SENTINEL] * 10
    assert list(rows[:, 10]) == [OF] * 10


def test_values_against_cantera(plot_rows):
    rows = np.array([[float(x) for x in line.split()] for line in plot_rows])
    gas = rs.h_o_gas()
    moles = {"H2": 1.0 / (1.0 + OF) / 2.01588, "O2": OF / (1.0 + OF) / 31.9988}
    for row in rows:
        p, t, x_h2o, h, _, rho, mw, son, s, g, _ = row
        rs.equilibrium(gas, t, p, moles)
        # 'H2O' is the species' mole fraction, 'h2o' the enthalpy (kJ/kg).
        assert x_h2o == pytest.approx(gas["H2O"].X[0], rel=2e-4)
        assert h == pytest.approx(gas.enthalpy_mass / 1000, rel=2e-4)
        assert rho == pytest.approx(gas.density, rel=2e-4)
        # Gases only: 'mw' is the molecular weight M = 1/n.
        assert mw == pytest.approx(gas.mean_molecular_weight, rel=2e-4)
        assert s == pytest.approx(gas.entropy_mass / 1000, rel=2e-4)
        assert g == pytest.approx((gas.enthalpy_mass - t * gas.entropy_mass) / 1000, rel=2e-4)
        assert son == pytest.approx(rs.sound_speed(gas), rel=1e-3)
