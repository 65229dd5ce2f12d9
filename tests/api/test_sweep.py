"""Sweeps: the same table serially, on local processes and on a Dask cluster; failed
points stay rows."""

import pytest

pd = pytest.importorskip("pandas")

import vorel  # noqa: E402
from vorel import Reactant  # noqa: E402

H2O2 = [Reactant("H2"), Reactant("O2", role="oxid")]
GRID = {"o_f": [2, 4, 6, 8, 12, 20], "p": [1, 10, 100]}


@pytest.fixture(scope="module")
def serial():
    return vorel.sweep(vorel.equilibrium, GRID, processes=1, progress=False, reactants=H2O2, problem="hp")


def test_serial_sweep_is_in_grid_order_with_one_row_per_point(serial):
    assert len(serial) == 18
    assert list(serial.columns[:2]) == ["o_f", "p"]
    assert list(zip(serial["o_f"], serial["p"]))[:4] == [(2, 1), (2, 10), (2, 100), (4, 1)]
    assert (serial["p"] == serial["p_bar"]).all() and (serial["status"] == "converged").all()
    # each row is the point computed alone
    alone = vorel.equilibrium(H2O2, "hp", p=10, o_f=8).table.iloc[0]
    row = serial[(serial["o_f"] == 8) & (serial["p"] == 10)].iloc[0]
    assert row["t_K"] == alone["t_K"] and row["x_OH"] == alone["x_OH"]


def test_four_processes_equal_the_serial_sweep_row_for_row(serial):
    parallel = vorel.sweep(vorel.equilibrium, GRID, processes=4, progress=True, reactants=H2O2, problem="hp")
    pd.testing.assert_frame_equal(parallel, serial)


def test_failed_points_keep_their_rows():
    grid = {"o_f": [8, -1, 6], "t": [3000, 30000]}
    table = vorel.sweep(vorel.equilibrium, grid, processes=2, progress=False, reactants=H2O2, problem="tp", p=1)
    assert len(table) == 6
    assert list(table["o_f"]) == [8, 8, -1, -1, 6, 6]
    refused = table[table["o_f"] == -1]
    assert (refused["kind"] == "error").all() and refused["message"].str.contains("o_f must be positive").all()
    hot = table[(table["t"] == 30000) & (table["o_f"] != -1)]
    assert (hot["status"] != "converged").all() and hot["message"].str.contains("OUT OF RANGE").all()
    assert (table[(table["t"] == 3000) & (table["o_f"] != -1)]["status"] == "converged").all()


def test_rocket_sweep_keeps_every_station():
    table = vorel.sweep(vorel.rocket, {"o_f": [5, 6]}, processes=1, progress=False,
                        reactants=[Reactant("H2(L)", temperature=20.271), Reactant("O2(L)", role="oxid", temperature=90.188)],
                        pc=50, sup=[10, 40])
    assert list(table["station"]) == ["chamber", "throat", "exit", "exit"] * 2


def test_grid_errors():
    with pytest.raises(ValueError, match="grid"):
        vorel.sweep(vorel.equilibrium, {"o_f": []}, reactants=H2O2)
    with pytest.raises(ValueError, match="processes"):
        vorel.sweep(vorel.equilibrium, GRID, processes=0, reactants=H2O2)


def test_dask_cluster_with_process_workers_gives_the_same_table(serial):
    distributed = pytest.importorskip("dask.distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        table = vorel.sweep(vorel.equilibrium, GRID, client=client, progress=False, reactants=H2O2, problem="hp")
    pd.testing.assert_frame_equal(table, serial)
