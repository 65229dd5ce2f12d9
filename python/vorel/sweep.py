"""Sweeps of a problem over the product of parameter lists, on local processes or on a Dask
cluster, gathered into one table in grid order.

    vorel.sweep(vorel.equilibrium, {"o_f": [4, 6, 8], "p": [1, 10]},
                reactants=fuel_and_oxidant, problem="hp")

The engine keeps its state per process, so parallel work goes to processes (each worker
runs one case at a time, in a working directory of its own); a Dask client must have
process workers. A point whose call fails (an argument the function refuses, an engine
failure) is a row with its message: no row is lost and the sweep goes on.
"""

from __future__ import annotations

import itertools
import os

from vorel.results import STATUS, failed_row, table_layout

ERROR = "error"  # the kind of a row whose call raised


def _grid_points(grid):
    if not isinstance(grid, dict) or not grid:
        raise ValueError("grid must be a dict of parameter name to a list of values")
    lists = {}
    for name, values in grid.items():
        if not isinstance(name, str):
            raise ValueError(f"grid: parameter names are texts (got {name!r})")
        items = list(values) if isinstance(values, (list, tuple, range)) or hasattr(values, "__len__") and not isinstance(values, str) else [values]
        if not items:
            raise ValueError(f"grid: {name} has no values")
        lists[name] = items
    return [dict(zip(lists, combo)) for combo in itertools.product(*lists.values())]


def run_point(func, fixed, params):
    """The rows of one grid point: func's result table with the point's parameters in
    front, or one row with the error's message when the call failed."""
    try:
        result = func(**fixed, **params)
        if hasattr(result, "rows"):  # a Result: its rows as they were read
            rows = result.rows
        else:
            import pandas as pd

            rows = pd.DataFrame(getattr(result, "table", result)).to_dict("records")
        if not rows:
            rows = [failed_row("failed", ERROR, "the call returned no rows")]
    except Exception as exc:  # a failed point is a row, never a dead sweep
        rows = [failed_row("failed", ERROR, f"{type(exc).__name__}: {exc}")]
    return [{**{f"{k}": _plain(v) for k, v in params.items()}, **row} for row in rows]


def _plain(v):
    return v if isinstance(v, (int, float, str, bool, type(None))) else repr(v)


def _chunk(func, fixed, chunk):
    return [run_point(func, fixed, params) for params in chunk]


def _bar(total, progress):
    if not progress:
        return None
    try:
        from tqdm.auto import tqdm
    except ImportError:
        return None
    return tqdm(total=total, desc="vorel sweep", unit="point")


def _local(func, fixed, points, processes, bar):
    from concurrent.futures import ProcessPoolExecutor
    import multiprocessing

    workers = min(processes, len(points))
    size = max(1, min(64, len(points) // (workers * 8)))
    chunks = [points[i:i + size] for i in range(0, len(points), size)]
    out = []
    # spawned workers start clean: no engine state or open files of the caller
    with ProcessPoolExecutor(max_workers=workers, mp_context=multiprocessing.get_context("spawn")) as pool:
        for done in pool.map(_chunk, itertools.repeat(func), itertools.repeat(fixed), chunks):
            out += done
            if bar:
                bar.update(len(done))
    return out


def _dask(func, fixed, points, client, bar):
    from dask.distributed import as_completed

    size = max(1, min(64, len(points) // 64))
    chunks = [points[i:i + size] for i in range(0, len(points), size)]
    futures = client.map(_chunk, [func] * len(chunks), [fixed] * len(chunks), chunks, pure=False)
    index = {f.key: i for i, f in enumerate(futures)}
    got = [None] * len(chunks)
    for future in as_completed(futures):
        try:
            got[index[future.key]] = future.result()
        except Exception as exc:  # a lost worker: its points are rows with the reason
            i = index[future.key]
            got[i] = [[{**p, **failed_row("failed", ERROR, f"{type(exc).__name__}: {exc}")}] for p in chunks[i]]
        if bar:
            bar.update(len(got[index[future.key]]))
    return [rows for chunk in got for rows in chunk]


def local_cores():
    """The cores this process may run on (a container or a CPU mask may allow fewer than
    the machine has)."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def sweep(func, grid, *, processes=None, client=None, progress=True, **fixed):
    """Runs func(**fixed, **point) for every point of the product of grid's lists (the
    first list outermost) and returns one DataFrame: per point its rows, with the grid's
    parameters as the first columns, in grid order. processes: worker processes (default:
    every local core; 1 runs in this process); client: a dask.distributed.Client whose
    workers are processes, to run the sweep on its cluster instead. func must be a
    module-level function (workers import it by name)."""
    import pandas as pd

    if not callable(func):
        raise ValueError("func must be a function such as vorel.equilibrium")
    points = _grid_points(grid)
    if processes is not None and (not isinstance(processes, int) or processes < 1):
        raise ValueError("processes must be a positive number of worker processes")
    bar = _bar(len(points), progress)
    try:
        if client is not None:
            per_point = _dask(func, fixed, points, client, bar)
        elif (processes or local_cores()) > 1 and len(points) > 1:
            per_point = _local(func, fixed, points, processes or local_cores(), bar)
        else:
            per_point = []
            for params in points:
                per_point.append(run_point(func, fixed, params))
                if bar:
                    bar.update(1)
    finally:
        if bar:
            bar.close()
    rows = [row for rows in per_point for row in rows]
    status = [c for c in STATUS if any(c in r for r in rows)]
    columns, rows = table_layout(rows, first=list(grid), status=status)
    return pd.DataFrame(rows, columns=columns)
