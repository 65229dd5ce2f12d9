"""Sweeps: the same table serially, on local processes and on a Dask cluster; failed
points stay rows, and so do the points of a worker process that died."""

import itertools
import os
import sys

import pytest

pd = pytest.importorskip("pandas")

import vorel  # noqa: E402
from vorel import Reactant  # noqa: E402

H2O2 = [Reactant("H2"), Reactant("O2", role="oxid")]
GRID = {"o_f": [2, 4, 6, 8, 12, 20], "p": [1, 10, 100]}
WIDE = {"o_f": [2, 4, 6, 8, 12, 20], "p": [1, 3, 10, 30, 100, 300]}
KILLERS = {(6, 10), (20, 300)}  # points of WIDE whose worker process dies


# Module-level, so that spawned workers and Dask workers import them by name
def equilibrium_or_die(*, o_f, p, **args):
    if (o_f, p) in KILLERS:
        os._exit(3)
    return vorel.equilibrium(o_f=o_f, p=p, **args)


def equilibrium_alone(**args):
    """vorel.equilibrium as a function of the user's own: the sweep runs it point by point."""
    return vorel.equilibrium(**args)


def rocket_alone(**args):
    return vorel.rocket(**args)


def detonation_alone(**args):
    return vorel.detonation(**args)


def shock_alone(**args):
    return vorel.shock(**args)


def tenfold_or_exit(x):
    if x == 3:
        sys.exit("no tenfold of 3")
    return pd.DataFrame({"y": [10 * x]})


def tenfold_or_die(x):
    if x == 3:
        os._exit(3)
    return {"y": [10 * x]}


@pytest.fixture(scope="module")
def serial():
    return vorel.sweep(vorel.equilibrium, GRID, processes=1, progress=False, reactants=H2O2, problem="hp")


def test_serial_sweep_is_in_grid_order_with_one_row_per_point(serial):
    assert len(serial) == 18
    assert list(serial.columns[:2]) == ["o_f", "p"]
    assert list(zip(serial["o_f"], serial["p"]))[:4] == [(2, 1), (2, 10), (2, 100), (4, 1)]
    assert (serial["p"] == serial["p_bar"]).all() and (serial["status"] == "converged").all()
    # each row is the point computed alone, within the iteration's tolerances (the sweep
    # solves its points one after another, each from the point before)
    alone = vorel.equilibrium(H2O2, "hp", p=10, o_f=8).table.iloc[0]
    row = serial[(serial["o_f"] == 8) & (serial["p"] == 10)].iloc[0]
    assert row["t_K"] == pytest.approx(alone["t_K"], rel=1e-7)
    assert row["x_OH"] == pytest.approx(alone["x_OH"], rel=1e-5)


def test_four_processes_equal_the_serial_sweep_row_for_row(serial):
    parallel = vorel.sweep(vorel.equilibrium, GRID, processes=4, progress=True, reactants=H2O2, problem="hp")
    pd.testing.assert_frame_equal(parallel, serial)


def test_failed_points_keep_their_rows():
    grid = {"o_f": [8, -1, 6], "t": [3000, 30000]}
    table = vorel.sweep(vorel.equilibrium, grid, processes=2, progress=False, reactants=H2O2, problem="tp", p=1)
    assert len(table) == 6
    assert list(table["o_f"]) == [8, 8, -1, -1, 6, 6]
    refused = table[table["o_f"] == -1]
    assert (refused["kind"] == "error").all() and refused["message"].str.contains("o_f must be a positive number").all()
    hot = table[(table["t"] == 30000) & (table["o_f"] != -1)]
    assert (hot["status"] != "converged").all() and hot["message"].str.contains("OUT OF RANGE").all()
    assert (table[(table["t"] == 3000) & (table["o_f"] != -1)]["status"] == "converged").all()


@pytest.fixture(scope="module")
def wide_serial():
    return vorel.sweep(equilibrium_alone, WIDE, processes=1, progress=False, reactants=H2O2, problem="hp")


@pytest.mark.parametrize("processes", [2, 4])  # chunks of two points, and of one
def test_a_dead_worker_costs_only_the_rows_of_the_point_that_killed_it(wide_serial, processes):
    serial = wide_serial
    table = vorel.sweep(equilibrium_or_die, WIDE, processes=processes, progress=False, reactants=H2O2, problem="hp")
    assert list(zip(table["o_f"], table["p"])) == list(itertools.product(*WIDE.values()))
    dead = pd.Series([point in KILLERS for point in zip(table["o_f"], table["p"])])
    lost = table[dead]
    assert len(lost) == 2 and (lost["status"] == "failed").all() and (lost["kind"] == "error").all()
    assert lost["message"].str.startswith("worker process died (BrokenProcessPool): ").all()
    assert lost["t_K"].isna().all()
    # every other point, a killer's mate in its chunk too, as if no worker had died (a
    # column of bools holds None in a dead row, and a text column reads None as NaN)
    assert (serial["status"] == "converged").all()
    alive, expected = table[~dead].reset_index(drop=True), serial[~dead].reset_index(drop=True)
    assert alive["kind"].isna().all()
    pd.testing.assert_frame_equal(alive.drop(columns="kind"), expected.drop(columns="kind"), check_dtype=False)


def test_rocket_sweep_keeps_every_station():
    table = vorel.sweep(vorel.rocket, {"o_f": [5, 6]}, processes=1, progress=False,
                        reactants=[Reactant("H2(L)", temperature=20.271), Reactant("O2(L)", role="oxid", temperature=90.188)],
                        pc=50, sup=[10, 40])
    assert list(table["station"]) == ["chamber", "throat", "exit", "exit"] * 2


LOX_LH2 = [Reactant("H2(L)", temperature=20.271), Reactant("O2(L)", role="oxid", temperature=90.188)]


@pytest.mark.parametrize("func, alone, grid, fixed", [
    # the grid's order is not the function's own (ratio, then chamber pressure)
    (vorel.rocket, rocket_alone, {"pc": [20, 50], "o_f": [5, 6, 7]}, dict(reactants=LOX_LH2, sup=[10, 40])),
    (vorel.detonation, detonation_alone, {"t": [300, 400], "p": [1, 2, 5], "o_f": [4, 8]}, dict(reactants=H2O2)),
    # a shock's rows: each speed's incident station, then its reflected one
    (vorel.shock, shock_alone, {"mach1": [5, 6, 7], "p": [0.05, 0.1]},
     dict(reactants=[Reactant("H2", amount=2, basis="mole", temperature=296),
                     Reactant("O2", role="oxid", amount=1, basis="mole", temperature=296),
                     Reactant("Ar", role="oxid", amount=17, basis="mole", temperature=296)], t=296, reflected=True)),
])
def test_rocket_detonation_and_shock_grids_are_solved_in_calls_of_many_points(func, alone, grid, fixed):
    """Each chunk is one call over a product of the grid's lists; its rows come back in
    the grid's order with the grid's parameters in front, as the point-by-point sweep
    gives them (within the iteration's tolerances: a call carries its estimates on), on
    any number of processes alike."""
    batched = vorel.sweep(func, grid, processes=1, progress=False, **fixed)
    by_point = vorel.sweep(alone, grid, processes=1, progress=False, **fixed)
    assert list(batched.columns) == list(by_point.columns)
    assert list(zip(*(batched[k] for k in grid)))[:: len(batched) // len(list(itertools.product(*grid.values())))] \
        == list(itertools.product(*grid.values()))
    pd.testing.assert_frame_equal(batched, by_point, check_dtype=False, rtol=2e-6)
    pd.testing.assert_frame_equal(vorel.sweep(func, grid, processes=3, progress=False, **fixed), batched)


def test_a_refused_value_in_a_rocket_grid_fails_its_own_rows_only():
    table = vorel.sweep(vorel.rocket, {"o_f": [5, -1, 6]}, processes=1, progress=False, reactants=LOX_LH2, pc=50,
                        sup=[10])
    assert list(table["o_f"]) == [5, 5, 5, -1, 6, 6, 6]
    assert list(table["status"]) == ["converged"] * 3 + ["failed"] + ["converged"] * 3
    assert table["message"].iloc[3] == "ValueError: o_f must be a positive number (got -1)"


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


def test_a_lost_dask_worker_keeps_the_grid_parameters_of_its_points():
    distributed = pytest.importorskip("dask.distributed")
    import dask

    # Dask runs a task whose worker died again elsewhere, up to allowed-failures times,
    # then gives it up as KilledWorker; with none allowed it gives up at once, on every
    # task then queued on that worker too (which may be another point)
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}), \
            distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                     dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        table = vorel.sweep(tenfold_or_die, {"x": [1, 3, 5]}, client=client, progress=False)
    assert list(table["x"]) == [1, 3, 5]
    killed = table["status"] == "failed"
    assert killed[1] and table["kind"][1] == "error" and table["message"][1].startswith("KilledWorker: ")
    assert table[killed]["message"].str.startswith("KilledWorker: ").all()
    assert (table[~killed]["y"] == 10 * table[~killed]["x"]).all()


@pytest.mark.parametrize("call, message", [
    (lambda: vorel.sweep(vorel.equilibrium, {"o_ff": [4, 8]}, problem="hp", p=1, progress=False),
     "sweep: equilibrium has no parameter 'o_ff' (its parameters: reactants, problem, p,"),
    (lambda: vorel.sweep(lambda x: x, {"x": [1, 2]}, processes=2, progress=False),
     "sweep: func cannot be sent to worker processes (a module-level function"),
])
def test_a_sweep_that_cannot_run_is_refused_before_any_point(call, message):
    with pytest.raises(ValueError) as info:
        call()
    assert message in str(info.value)


@pytest.mark.parametrize("processes", [1, 2])
def test_a_point_that_exits_is_a_failed_row(processes):
    table = vorel.sweep(tenfold_or_exit, {"x": [1, 3, 5]}, processes=processes, progress=False)
    assert table["x"].tolist() == [1, 3, 5]
    assert table.loc[table["x"] == 3, "status"].tolist() == ["failed"]  # the others' tables have no status
    assert table.loc[table["x"] == 3, "message"].iloc[0] == "SystemExit: no tenfold of 3"
    assert table.loc[table["x"] != 3, "y"].tolist() == [10, 50]


def test_a_batched_sweep_holds_the_table_of_one_call_on_its_grid():
    """Joined from chunks in two processes, the table has the one call's columns, types and
    numbers (the chunks start afresh: within the iteration's tolerances)."""
    grid = {"o_f": [4.0, 6.0, 8.0], "p": [float(x) for x in range(1, 201)]}
    swept = vorel.sweep(vorel.equilibrium, grid, processes=2, progress=False, reactants=H2O2, problem="hp")
    one_call = vorel.equilibrium(H2O2, "hp", **grid).table
    # h is the reactants' enthalpy, 0 here but for rounding: compared apart, in kJ/kg
    pd.testing.assert_frame_equal(swept.drop(columns=["p", "h_kJ_kg"]), one_call.drop(columns="h_kJ_kg"),
                                  rtol=1e-6, atol=1e-12)
    assert list(swept.columns) == ["o_f", "p"] + list(one_call.columns[1:])  # the grid's parameters first
    assert (swept["h_kJ_kg"] - one_call["h_kJ_kg"]).abs().max() < 1e-5


def test_a_large_grid_is_solved_in_the_same_chunks_however_it_runs():
    grid = {"o_f": [4, 6, 8], "p": list(range(1, 201))}  # 600 points: chunks of 256, 256 and 88
    serial = vorel.sweep(vorel.equilibrium, grid, processes=1, progress=False, reactants=H2O2, problem="hp")
    parallel = vorel.sweep(vorel.equilibrium, grid, processes=3, progress=False, reactants=H2O2, problem="hp")
    pd.testing.assert_frame_equal(parallel, serial)
    assert list(zip(serial["o_f"], serial["p"])) == list(itertools.product(*grid.values()))
    assert (serial["status"] == "converged").all() and (serial["p"] == serial["p_bar"]).all()
    # the first point of the second chunk starts afresh: as the point computed alone
    alone = vorel.equilibrium(H2O2, "hp", p=57, o_f=6).table.iloc[0]
    assert serial.iloc[256]["t_K"] == pytest.approx(alone["t_K"], rel=1e-7)


def _chunk(start, n, species=(), t_as=float):
    """A chunk as a worker returns it: the grid's parameters and the call's columns."""
    import numpy as np

    p = np.arange(start, start + n, dtype=float)
    part = {"o_f": np.full(n, 8.0), "p_bar": p, "t_K": (1000 + p).astype(t_as), "frozen": np.zeros(n, dtype=bool),
            "status": np.full(n, "converged", dtype=object), "kind": np.full(n, None, dtype=object)}
    part.update({"x_" + name: p / (100 + k) for k, name in enumerate(species)})
    return {"o_f": np.full(n, 8.0), "p": p}, part


@pytest.mark.parametrize("chunks", [
    [(0, 5, "BD"), (5, 4, "ABC"), (9, 3, "failed"), (12, 6, [f"S{k:02d}" for k in range(20)])],
    [(0, 3, "A"), (3, 3, "Z"), (6, 2, "A", object)],  # a column of numbers in some chunks only
], ids=["species that only later chunks hold, a failed chunk, more than the room left", "mixed types"])
def test_chunks_gathered_as_they_come_give_the_table_joined_at_the_end(chunks):
    import numpy as np

    from vorel import results
    sweep_module = sys.modules["vorel.sweep"]
    fronts, parts = [], []
    for start, n, species, *t_as in chunks:
        if species == "failed":
            front, _ = _chunk(start, n)
            part = sweep_module._failed_columns(n, "worker process died")
        else:
            front, part = _chunk(start, n, species, *t_as)
        fronts.append(front)
        parts.append(part)
    joined = results.frame(sweep_module._joined(parts, fronts))
    gathered = sweep_module._Gathered(sum(len(f["p"]) for f in fronts))
    for front, part in zip(fronts, parts):
        gathered.add(front, part)
    table = gathered.table()
    pd.testing.assert_frame_equal(table, joined)
    # the float columns, in order, are the rows of one block
    at = [table[c].to_numpy().ctypes.data for c in table.columns if table[c].dtype == np.float64]
    assert np.diff(at).tolist() == [8 * len(table)] * (len(at) - 1)


def test_a_large_table_keeps_its_own_pages():
    """A table of 60,000 rows (its block and the batch's results, over 4 MB each, are
    mapped on pages of their own) holds the one call's numbers after the call and the
    sweep's intermediate objects are gone, and pickles as any table."""
    import gc
    import pickle

    import numpy as np

    grid = {"p": list(np.geomspace(0.5, 500, 150)), "t": list(np.linspace(1500, 4000, 400))}
    result = vorel.equilibrium(H2O2, "tp", o_f=8, **grid)
    from_dict = pd.DataFrame(result.arrays())
    one_call = result.table
    swept = vorel.sweep(vorel.equilibrium, grid, processes=1, progress=False, reactants=H2O2, problem="tp", o_f=8)
    del result
    gc.collect()
    pd.testing.assert_frame_equal(one_call, from_dict)
    pd.testing.assert_frame_equal(pickle.loads(pickle.dumps(swept)), swept)
    # the chunks start afresh: within the iteration's tolerances, a trace species' share the loosest
    pd.testing.assert_frame_equal(swept.drop(columns=["p", "t"]), one_call, rtol=1e-5, atol=1e-9)
    assert len(swept) == 60000 and (swept["status"] == "converged").all()
