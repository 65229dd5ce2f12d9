"""Vorel: a chemical-equilibrium engine.

The engine itself is the extension module ``py_vorel``; this package holds the
pure-Python tools around it: the ``vorel`` command, the bundled libraries, and the
interface for people: ``equilibrium`` (and ``equilibrium_points`` for states that are no
grid), ``rocket``, ``detonation`` and ``shock`` return a
``Result`` whose ``table`` is a pandas DataFrame (one row per point or station);
``species`` searches the bundled library; ``sweep`` runs a function over a grid on local
processes or a Dask cluster; ``export_cantera`` writes species as Cantera YAML.
"""

__version__ = "2.2.4"

# The interface for people (tables, sweeps, plots); pandas, tqdm, dask and matplotlib are
# imported only by the functions that need them.
from vorel.export import export_cantera  # noqa: E402
from vorel.library import species  # noqa: E402
from vorel.problems import detonation, equilibrium, equilibrium_points, rocket, shock  # noqa: E402
from vorel.reactants import Reactant  # noqa: E402
from vorel.results import Result  # noqa: E402
from vorel.sweep import sweep  # noqa: E402

__all__ = ["outcome", "equilibrium", "equilibrium_points", "rocket", "detonation", "shock", "Reactant", "Result",
           "species", "sweep", "export_cantera"]


def run(case, recover=True):
    """Runs an input file as the ``vorel run`` command does (the bundled library compiled
    beside it when needed) and returns what the command knows of it: a dict with
    ``report``, ``plot``, ``outcome`` (the record of the user's run, as ``outcome()``),
    ``recoveries``, ``status`` (the command's exit status), ``lines`` (what the command
    says on standard error: warnings, recoveries, failures with their likely fix) and
    ``tables`` (the report's property tables as DataFrames, one per page, the values as
    printed; None without pandas).

    ``recoveries`` holds one account per case whose points failed with the iteration
    limit, a singular matrix or the low-temperature message (see ``vorel.recovery``):
    ``case``, ``name``, ``problem``, ``failed`` (the points lost, each with its kind and
    the engine's message), ``unreached``, ``attempts`` (each run of the case: ``inserted``,
    the condensed species it inserted, ``input`` and ``report`` files, None for attempts
    whose files were removed, and ``result``: points converged and failed), ``recovered``
    (every point converged in one attempt), ``inserted`` and ``report`` (the attempt
    kept), and ``remaining`` (the points a failed first point cut off, run as cases of
    their own: ``points``, the 1-based ranges of ratios, pressures and temperatures they
    hold, with their files and result). With recover=False nothing is run again."""
    from vorel import cli

    return cli.run(case, recover=recover)


def outcome():
    """What happened in the last run of ``py_vorel.py_vorel`` in this process.

    The engine records it as the run goes, with or without a report, so a caller need not
    read the report to learn whether a run worked. Returns a dict of plain Python objects:

    - ``cases_read``: cases whose ``end`` dataset was reached; ``cases_run``: cases for
      which a problem was started.
    - ``fatal``: the error that ended the run early (a missing input file, a file that
      cannot be opened, a line outside any dataset, a library that does not compile or
      cannot be read, no product species), as a list of messages; empty when there was none.
    - ``cases``: one dict per case read: ``number`` (1-based), ``name`` (the prob
      dataset's case name), ``problem`` ("tp", "hp", "sp", "tv", "uv", "sv", "rocket",
      "deton", "shock" or ""), ``read``, ``run``, ``points_assigned`` (the ratios times
      pressures times temperatures of an assigned-state case, else 0), ``points`` and
      ``messages`` (the errors that made the case be skipped, outside any point).
    - each point: ``number`` (1-based, in the order run), ``ratio``, ``ip``, ``it``
      (which ratio, pressure and temperature it was), ``column`` (the report
      column it was computed in), ``t``, ``p``, ``oxf`` (the
      temperature, pressure and mixture ratio it started from), ``station`` (which assigned
      point of its problem it is: "point" for an assigned state; "chamber", "throat",
      "pi/p", "sub", "sup", "injector", "comb_end" or "infinite_area" for a rocket;
      "detonation"; "incident" or "reflected" for a shock), ``index`` (1-based in the list
      of its kind as the input gives it: the second ``sup`` ratio is 2; 0 where there is no
      list), ``assigned`` (the value of that list: Pinf/P, A/At, u1), ``frozen`` (computed
      at a frozen composition), ``status`` ("converged";
      "failed": dropped from the results; "stopped": kept, but outside the temperature
      range of the species data, so the problem went no further; "unreliable": kept, but
      an iteration around it gave up, as its message says), ``kind`` (why it failed,
      stopped or is unreliable, None when it converged) and ``messages`` (a converged point may have
      some too: a singular matrix it got past, a temperature just beyond the data's range).
    - a message: ``kind``, a code such as "iteration_limit", "singular_matrix",
      "temperature_range", "stopped", "insert_needed", "dataset", "library", "storage",
      "point_omitted" (an assigned point the problem left out, in no column),
      "no_convergence" (a shock or area-ratio iteration that gave up)
      (pick hints by it, not by the text), and ``text``, the engine's own message as in the
      report, its lines joined into one and runs of blanks made one.
    - ``warnings`` (of the run before its first case, of each case outside its points, and
      of each point): messages said while the run went on, whatever became of the point,
      with kinds "low_gas_fraction", "reduced_components", "input_ignored",
      "not_a_product", "amount_missing" or "not_inserted". A warning is no failure: a point
      that converged with a warning keeps its results.
    - ``messages_dropped``: messages beyond the first 16 of a point, case or run, not kept.

    Points that a case never reached (it ends when the first point of a report column
    fails) are the difference between ``points_assigned`` and the points listed.
    """
    from vorel import _outcome

    return _outcome.last()
