"""Sweeps of a problem over the product of parameter lists, on local processes or on a Dask
cluster, gathered into one table in grid order.

    vorel.sweep(vorel.equilibrium, {"o_f": [4, 6, 8], "p": [1, 10]},
                reactants=fuel_and_oxidant, problem="hp")

The engine keeps its state per process, so parallel work goes to processes (each worker
runs one case at a time, in a working directory of its own); a Dask client must have
process workers. A point whose call fails (an argument the function refuses, an engine
failure) is a row with its message: no row is lost and the sweep goes on. So is a point
whose worker process dies under it (a crash, os._exit, a kill): the rows of the other
points stay, and those that were running beside it on a local pool run again.
"""

from __future__ import annotations

import atexit
import collections
import itertools
import multiprocessing
import os
from concurrent.futures import ALL_COMPLETED, FIRST_COMPLETED, ProcessPoolExecutor, ThreadPoolExecutor, wait
from concurrent.futures.process import BrokenProcessPool
from typing import TYPE_CHECKING, Any

from vorel.kinds import FUNCTIONS
from vorel.results import STATUS, failed_row, float_block, frame, fresh_block, table_layout

if TYPE_CHECKING:
    from collections.abc import Callable, Sequence

    import pandas as pd

    from vorel.results import Result

ERROR = "error"  # the kind of a row whose call raised
# Points of a grid that vorel.equilibrium solves in one engine call: so many that a chunk
# is worth a call, few enough that the chunks keep every worker busy. The chunks depend
# only on the grid, so every way of running a sweep solves the same chunks.
SMALLEST_CHUNK = 256
LARGEST_CHUNK = 8192
CHUNKS = 64


def _grid_lists(grid):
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
    return lists


def _grid_points(lists):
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
    except (Exception, SystemExit) as exc:  # a failed point is a row, never a dead sweep (sys.exit too)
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


def _pool(workers):
    # spawned workers start clean: no engine state or open files of the caller
    return ProcessPoolExecutor(max_workers=workers, mp_context=multiprocessing.get_context("spawn"))


# The workers of batched sweeps, kept warm from one sweep to the next in this process:
# starting a worker (an interpreter, numpy, pandas, the package) costs more than
# thousands of points.
_warm = {"pool": None, "workers": 0, "pid": None}


def _warm_pool(workers):
    if _warm["pid"] != os.getpid() or _warm["workers"] != workers or _warm["pool"] is None:
        _close_warm_pool()
        _warm.update(pool=_pool(workers), workers=workers, pid=os.getpid())
    return _warm["pool"]


def _close_warm_pool(broken=False):
    pool = _warm["pool"]
    if pool is not None and _warm["pid"] == os.getpid():
        pool.shutdown(wait=not broken, cancel_futures=True)
    _warm.update(pool=None, workers=0, pid=None)


atexit.register(_close_warm_pool)


def _local(func, fixed, points, processes, bar):
    workers = min(processes, len(points))
    size = max(1, min(64, len(points) // (workers * 8)))
    chunks = [range(i, min(i + size, len(points))) for i in range(0, len(points), size)]
    rows = [None] * len(points)  # per point, its rows

    def run(pool, chunk):
        return pool.submit(_chunk, func, fixed, [points[i] for i in chunk])

    def done(chunk, got):
        for i, point_rows in zip(chunk, got):
            rows[i] = point_rows
        if bar:
            bar.update(len(chunk))

    todo, caught = collections.deque(chunks), []
    while todo:  # a fresh pool after each dead worker, for the chunks not yet run
        caught += _until_broken(run, done, todo, workers)
    # A chunk caught in a dead worker may be the one that killed it: each runs again in a
    # worker of its own; one that kills that worker too is split into parts that run alone
    # in turn, down to single points, and a point that kills a worker of its own is a
    # failed row
    while caught:
        parts = []
        for chunk, got in zip(caught, _each_alone(run, caught, workers)):
            if not isinstance(got, BrokenProcessPool):
                done(chunk, got)
            elif len(chunk) == 1:
                done(chunk, [_lost(points[chunk[0]], got)])
            else:
                step = -(-len(chunk) // workers)  # at least two workers: every part is smaller
                parts += [chunk[i:i + step] for i in range(0, len(chunk), step)]
        caught = parts
    return rows


def _until_broken(run, done, todo, workers):
    """Runs the chunks of todo, taking them from its front, on one pool until none is left
    or a worker dies, and returns the chunks caught in the broken pool. A dead worker fails
    every chunk the pool holds, so the pool is given no more than one chunk per worker at a
    time: those caught were all running."""
    running, caught, broken = {}, [], False
    with _pool(workers) as pool:
        while running or (todo and not broken):
            try:
                while todo and len(running) < workers and not broken:
                    future = run(pool, todo[0])
                    running[future] = todo.popleft()
            except BrokenProcessPool:  # a worker died since the last chunk came back
                broken = True
            finished, _ = wait(running, return_when=ALL_COMPLETED if broken else FIRST_COMPLETED)
            for future in finished:
                chunk = running.pop(future)
                try:
                    got = future.result()
                except BrokenProcessPool:
                    broken = True
                    caught.append(chunk)
                else:
                    done(chunk, got)
    return caught


def _each_alone(run, chunks, workers):
    """Each chunk run in a fresh worker process of its own, `workers` at a time: its rows,
    or the BrokenProcessPool when it killed that worker."""
    def alone(chunk):
        with _pool(1) as pool:
            try:
                return run(pool, chunk).result()
            except BrokenProcessPool as exc:
                return exc

    with ThreadPoolExecutor(max_workers=workers) as threads:
        return list(threads.map(alone, chunks))


def _lost(params, exc):
    """The row of a point whose worker process died under it, its parameters in front."""
    row = failed_row("failed", ERROR, f"worker process died ({type(exc).__name__}): {exc}")
    return [{**{k: _plain(v) for k, v in params.items()}, **row}]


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


def _check_parameters(func, names):
    """Every grid and fixed name is a parameter of func: a misspelt one is one error before
    any point runs, not an error row at every point."""
    import inspect

    try:
        parameters = inspect.signature(func).parameters
    except (TypeError, ValueError):  # a callable without a signature: it decides itself
        return
    if any(p.kind is inspect.Parameter.VAR_KEYWORD for p in parameters.values()):
        return
    known = [n for n, p in parameters.items() if p.kind in (p.POSITIONAL_OR_KEYWORD, p.KEYWORD_ONLY)]
    unknown = [n for n in names if n not in known]
    if unknown:
        name = getattr(func, "__name__", repr(func))
        raise ValueError(f"sweep: {name} has no parameter {', '.join(map(repr, unknown))} "
                         f"(its parameters: {', '.join(known)})")


def _check_picklable(func, fixed):
    """Workers get the function and the fixed arguments by pickling: a lambda or a local
    function cannot go, and is named before any point runs."""
    import pickle

    for what, value in (("func", func), *fixed.items()):
        try:
            pickle.dumps(value)
        except Exception as exc:
            hint = " (a module-level function, imported by name in the workers)" if what == "func" else ""
            raise ValueError(f"sweep: {what} cannot be sent to worker processes{hint}: "
                             f"{type(exc).__name__}: {exc}") from None


def _batched(func, lists, fixed):
    """The grid's points as arrays (one per parameter, in grid order) when func solves
    them in one engine call per chunk: vorel.equilibrium over numbers of its point
    arguments, without a report. None otherwise."""
    from vorel import arguments, problems

    points = FUNCTIONS["equilibrium"].points
    if func is not problems.equilibrium or fixed.get("report") or not set(lists) <= set(points):
        return None
    if not all(arguments.is_number(v) for items in lists.values() for v in items):
        return None
    return _grid_front(lists)


def _chunks_of(n):
    size = min(LARGEST_CHUNK, max(SMALLEST_CHUNK, -(-n // CHUNKS)))
    return [slice(i, min(i + size, n)) for i in range(0, n, size)]


def _products(func, lists, fixed):
    """The grid's chunks when func solves the product of its lists in one engine call
    (vorel.detonation, vorel.rocket, vorel.shock over numbers of their list arguments, no
    report, no value twice in a list, no list longer than a call takes): slices of the
    first list, each with the other lists whole. None otherwise."""
    from vorel import _runner, arguments, problems

    name = getattr(func, "__name__", "")
    described = FUNCTIONS.get(name)
    if described is None or not described.least or func is not getattr(problems, name) or fixed.get("report"):
        return None
    if not set(lists) <= set(described.points) or any(k in fixed for k in lists):
        return None
    if not all(arguments.is_number(v) for items in lists.values() for v in items):
        return None
    if any(len(set(items)) != len(items) for items in lists.values()):
        return None  # a row's values would not name its point
    first, *rest = lists
    caps = {k: _runner.capacity(described.capped[k]) for k in lists if k in described.capped}
    if any(len(lists[k]) > cap for k, cap in caps.items() if k != first):
        return None  # an inner list longer than a call takes
    inner = 1
    for other in rest:
        inner *= len(lists[other])
    size = min(max(-(-len(lists[first]) // CHUNKS), -(-described.least // inner)), caps.get(first, len(lists[first])))
    return [(name, {first: lists[first][i:i + size], **{k: lists[k] for k in rest}})
            for i in range(0, len(lists[first]), size)]


def _in_grid_order(name, lists, result):
    """A product call's columns with its rows in the grid's order (the first list
    outermost; a point's own rows as the call gave them), and the grid's parameters of
    every row."""
    import numpy as np

    columns = result.arrays()
    n = len(next(iter(columns.values()))) if columns else 0
    where = FUNCTIONS[name].points
    keys = []
    for param, items in lists.items():
        at = {float(v): k for k, v in enumerate(items)}
        key = np.array([at.get(float(v), -1) for v in columns[where[param]]], dtype=int)
        if (key < 0).any():  # a row that does not name its point: the chunk runs point by point
            raise LookupError(f"a row's {where[param]} is none of the grid's {param} values")
        keys.append(key)
    order = np.lexsort(keys[::-1]) if keys else np.arange(n)  # stable: a point's rows keep their order
    columns = {c: np.asarray(v)[order] for c, v in columns.items()}
    front = {param: np.asarray(items, dtype=float)[key[order]] for (param, items), key in zip(lists.items(), keys)}
    return front, columns


def solve_chunk(libraries, fixed, points, product=None):
    """One chunk of a batched sweep, in whatever process runs it: the grid's parameters
    of its rows and its columns (name to array), which pickle faster than a table and are
    joined into one table at the end. product: the function's name when the chunk is a
    product of lists (points then holds the lists), else points holds paired points."""
    from vorel import _runner, problems

    if libraries:
        _runner.share_libraries(libraries)
    try:
        if product:
            return _in_grid_order(product, points, getattr(problems, product)(**fixed, **points))
        return points, problems.equilibrium_points(**fixed, **points).arrays()
    except (Exception, SystemExit) as exc:  # an argument refused for every point: each is a row
        if product:  # a value the call refuses: each point alone, so that only its own rows fail
            return _each_point(product, fixed, points)
        n = len(next(iter(points.values())))
        return points, _failed_columns(n, f"{type(exc).__name__}: {exc}")


def _each_point(name, fixed, lists):
    """A product chunk solved point by point, as a sweep of any function runs it."""
    import pandas as pd

    from vorel import problems

    func = getattr(problems, name)
    table = pd.DataFrame([row for params in _grid_points(lists) for row in run_point(func, fixed, params)])
    front = {k: table.pop(k).to_numpy(dtype=float) for k in lists}
    return front, {c: table[c].to_numpy() for c in table.columns}


def _grid_front(lists):
    """The points of a product of lists, as arrays (one per parameter), the first list
    outermost."""
    import numpy as np

    arrays = {name: np.asarray(items) for name, items in lists.items()}
    shape = tuple(len(v) for v in arrays.values())
    index = np.unravel_index(np.arange(int(np.prod(shape))), shape)
    return {name: values[i] for (name, values), i in zip(arrays.items(), index)}


def _failed_columns(n, message):
    import numpy as np

    return {name: np.full(n, value, dtype=object) for name, value in failed_row("failed", ERROR, message).items()}


class _Gathered:
    """The chunks of a batched sweep of one row per point, gathered in grid order as they
    come: each float column is written at once into its row of one block, which the table
    then keeps, and the chunk keeps a view of it. A chunk's own arrays are so freed while
    the other chunks are solved (a large sweep otherwise holds its results twice, and on
    fresh memory), and the block fills before the last chunk is in."""

    SPARE = 16  # rows for the species that only later chunks hold

    def __init__(self, n):
        self.n = n
        self.block = None
        self.rows = {}  # column name to its row of the block
        self.fronts, self.parts, self.starts = [], [], []
        self.gathered = 0  # rows so far

    def add(self, front, part):
        import numpy as np

        size = len(next(iter(front.values())))
        start, self.gathered = self.gathered, self.gathered + size
        front, part = dict(front), dict(part)
        for name in list(front) + [name for name in part if name not in front]:  # the table's order
            held = part if name in part else front
            values = np.asarray(held[name])
            if values.dtype != np.float64 or values.shape != (size,) or start + size > self.n:
                continue
            row = self._row(name, len(front) + len(part))
            self.block[row, start:start + size] = values
            held[name] = self.block[row, start:start + size]
        self.fronts.append(front)
        self.parts.append(part)
        self.starts.append(start)

    def _row(self, name, wanted):
        if name in self.rows:
            return self.rows[name]
        if self.block is None:
            self.block = fresh_block(wanted + self.SPARE, self.n)
        elif len(self.rows) == len(self.block):  # more species than the room left: a larger block
            grown = fresh_block(2 * len(self.block), self.n)
            grown[:len(self.block)] = self.block
            for front, part, start in zip(self.fronts, self.parts, self.starts):
                for held in (front, part):
                    for column, values in held.items():
                        if column in self.rows and values.base is self.block:
                            held[column] = grown[self.rows[column], start:start + len(values)]
            self.block = grown
        self.rows[name] = len(self.rows)
        return self.rows[name]

    def table(self):
        return frame(_joined(self.parts, self.fronts, self))

    def settled(self, floats):
        """The float columns as the first rows of the block, in order (the block's other
        rows after them); None when some float column is not in the block. The chunks'
        views of the block no longer show their columns after it."""
        if self.block is None or any(name not in self.rows for name in floats):
            return None
        wanted = [self.rows[name] for name in floats]
        taken = set(wanted)
        order = wanted + [r for r in range(len(self.rows)) if r not in taken]  # row i takes row order[i]
        moved = [False] * len(order)
        for i, first in enumerate(order):
            if moved[i] or first == i:
                continue
            kept, j = self.block[i].copy(), i
            while True:  # along the cycle of i, each row takes the one it is given
                moved[j] = True
                if order[j] == i:
                    self.block[j] = kept
                    break
                self.block[j] = self.block[order[j]]
                j = order[j]
        return {name: self.block[i] for i, name in enumerate(floats)}


def _joined(parts, fronts, gathered=None):
    """The columns of the chunks' tables joined in chunk order, the grid's parameters
    (fronts) first: one the table also holds shows the table's value, as a row's would.
    A column some chunk lacks is filled: a species' mole fraction with 0 where a row has
    results (the chunk's points hold none of it) and NaN in a failed row, any other number
    with NaN, a text with None. The species come last, in name order, as in a table of one
    call. The float columns are written into one block, which the table keeps: the block
    the chunks were gathered in (gathered), when it holds them."""
    import numpy as np

    given = list(fronts[0])
    names = list(dict.fromkeys(name for part in parts for name in part if not name.startswith("x_")))
    species = sorted({name for part in parts for name in part if name.startswith("x_")})
    sizes = [len(next(iter(part.values()))) for part in parts]
    kinds = {}
    for part in parts + fronts:
        for name, values in part.items():
            kinds.setdefault(name, np.asarray(values).dtype)
    order = given + [name for name in names + species if name not in given]
    pieces = {}
    for name in order:
        pieces[name] = []
        for front, part, n in zip(fronts, parts, sizes):
            if name in part:
                pieces[name].append(np.asarray(part[name]))
            elif name in front:
                pieces[name].append(np.asarray(front[name]))
            elif name.startswith("x_"):
                solved = np.asarray(part["status"]) != "failed"
                pieces[name].append(np.where(solved, 0.0, np.nan))
            elif kinds[name].kind in "fiub":
                pieces[name].append(np.full(n, np.nan))
            else:
                pieces[name].append(np.full(n, None, dtype=object))
    floats = [name for name in order if all(piece.dtype == np.float64 for piece in pieces[name])]
    others = {name: np.concatenate(pieces[name]) if len(pieces[name]) > 1 else pieces[name][0]
              for name in order if name not in floats}
    columns = gathered.settled(floats) if gathered is not None and sum(sizes) == gathered.n else None
    if columns is not None:
        for name in floats:  # the chunks that lacked the column
            for piece, start, n in zip(pieces[name], gathered.starts, sizes):
                if piece.base is not gathered.block:
                    columns[name][start:start + n] = piece
    else:
        columns = float_block(floats, sum(sizes))
        for name in floats:
            np.concatenate(pieces[name], out=columns[name])
    columns.update(others)
    return {name: columns[name] for name in order}


def _batched_sweep(parts, fixed, processes, client, bar, product=None):
    """The table of a batched sweep: its chunks solved serially, on local processes or
    on the cluster, gathered in grid order with the grid's parameters in front."""
    from vorel import _runner

    libraries = _runner.workdir() if client is None else None  # workers on a cluster compile their own
    tables = [None] * len(parts)
    # the chunks of one row per point that come in order are gathered as they come
    gathered = _Gathered(sum(len(next(iter(part.values()))) for part in parts)) \
        if product is None and client is None else None

    def done(i, got):
        if gathered is not None:
            gathered.add(*got)
        else:
            tables[i] = got
        if bar:
            bar.update(len(next(iter(got[0].values()))) if product is None else _count(parts[i]))

    if client is not None:
        from dask.distributed import as_completed

        futures = client.map(solve_chunk, [None] * len(parts), [fixed] * len(parts), parts,
                             [product] * len(parts), pure=False)
        index = {f.key: i for i, f in enumerate(futures)}
        for future in as_completed(futures):
            i = index[future.key]
            try:
                done(i, future.result())
            except Exception as exc:  # a lost worker: its points are rows with the reason
                done(i, _lost_chunk(parts[i], exc, product))
    elif processes > 1 and len(parts) > 1:
        pool = _warm_pool(min(processes, len(parts)))
        futures = {pool.submit(solve_chunk, libraries, fixed, part, product): i for i, part in enumerate(parts)}
        broken = False
        for future in futures:  # in order: a dead worker fails the chunks it took
            try:
                done(futures[future], future.result())
            except BrokenProcessPool as exc:
                broken = True
                done(futures[future], _lost_chunk(parts[futures[future]], exc, product))
        if broken:
            _close_warm_pool(broken=True)
    else:
        for i, part in enumerate(parts):
            done(i, solve_chunk(None, fixed, part, product))
    if gathered is not None:
        return gathered.table()
    return frame(_joined([columns for _, columns in tables], [front for front, _ in tables]))


def _count(lists):
    n = 1
    for items in lists.values():
        n *= len(items)
    return n


def _lost_chunk(part, exc, product=None):
    front = _grid_front(part) if product else part
    n = len(next(iter(front.values())))
    return front, _failed_columns(n, f"worker process died ({type(exc).__name__}): {exc}")


def local_cores():
    """The cores this process may run on (a container or a CPU mask may allow fewer than
    the machine has)."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def sweep(func: Callable[..., Result], grid: dict[str, Sequence], *, processes: int | None = None,
          client: Any = None, progress: bool = True, **fixed: Any) -> pd.DataFrame:
    """Runs func(**fixed, **point) for every point of the product of grid's lists (the
    first list outermost) and returns one DataFrame: per point its rows, with the grid's
    parameters as the first columns, in grid order. processes: worker processes (default:
    every local core; 1 runs in this process); client: a dask.distributed.Client whose
    workers are processes, to run the sweep on its cluster instead. func must be a
    module-level function (workers import it by name). A sweep of vorel.equilibrium over
    its state and ratio arguments, of vorel.rocket over pc, o_f, phi, of
    vorel.detonation over p, t, o_f, phi or of vorel.shock over p, t, u1, mach1, o_f, phi
    solves chunks of the grid in one engine call each; its local workers stay up for the next such sweep of the process (they end with
    it)."""
    import pandas as pd

    if not callable(func):
        raise ValueError("func must be a function such as vorel.equilibrium")
    lists = _grid_lists(grid)
    if processes is not None and (isinstance(processes, bool) or not isinstance(processes, int) or processes < 1):
        raise ValueError("processes must be a positive number of worker processes")
    _check_parameters(func, list(grid) + list(fixed))
    batched = _batched(func, lists, fixed)
    products = _products(func, lists, fixed) if batched is None else None
    if batched is not None or products is not None:
        if batched is not None:
            n = len(next(iter(batched.values())))
            parts, product = [{name: values[c] for name, values in batched.items()} for c in _chunks_of(n)], None
        elif products is not None:
            n = _count(lists)
            parts, product = [part for _, part in products], products[0][0]
        if client is not None or (processes or local_cores()) > 1:
            _check_picklable(func, fixed)
        bar = _bar(n, progress)
        try:
            return _batched_sweep(parts, fixed, processes or local_cores(), client, bar, product)
        finally:
            if bar:
                bar.close()
    points = _grid_points(lists)
    parallel = client is not None or ((processes or local_cores()) > 1 and len(points) > 1)
    if parallel:
        _check_picklable(func, fixed)
    bar = _bar(len(points), progress)
    try:
        if client is not None:
            per_point = _dask(func, fixed, points, client, bar)
        elif parallel:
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
