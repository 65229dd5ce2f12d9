"""Vorel: a chemical-equilibrium engine.

The engine itself is the extension module ``py_vorel``; this package holds the
pure-Python tools around it: the ``vorel`` command, the bundled libraries, and the
interface for people: ``equilibrium`` (and ``equilibrium_points`` for states that are no
grid), ``rocket``, ``detonation`` (also overdriven and reflected), ``shock``,
``oblique_shock``, ``oblique_detonation`` and ``polar`` return a
``Result`` whose ``table`` is a pandas DataFrame (one row per point or station);
``ambient``, ``optimum_mixture`` and ``size`` answer design questions on a rocket's
results (module ``vorel.design``); ``species`` searches the bundled library; ``sweep``
runs a function over a grid on local processes or a Dask cluster; ``export_cantera``
writes species as Cantera YAML.
"""

from importlib import metadata as _metadata

try:  # the release is written once, in pyproject.toml; the engine is built with it too
    __version__ = _metadata.version("vorel")
except _metadata.PackageNotFoundError:  # a source tree that was not installed
    __version__ = "unknown"

# The interface for people (tables, sweeps, plots); pandas, tqdm, dask and matplotlib are
# imported only by the functions that need them.
from vorel._runner import outcome  # noqa: E402
from vorel.design import ambient, optimum_mixture, size  # noqa: E402
from vorel.export import export_cantera  # noqa: E402
from vorel.library import species  # noqa: E402
from vorel.problems import detonation, equilibrium, equilibrium_points, rocket, shock  # noqa: E402
from vorel.reactants import Reactant  # noqa: E402
from vorel.results import Result  # noqa: E402
from vorel.sweep import sweep  # noqa: E402
from vorel.waves import oblique_detonation, oblique_shock, plot_polar, polar  # noqa: E402

__all__ = ["outcome", "equilibrium", "equilibrium_points", "rocket", "detonation", "shock", "Reactant", "Result",
           "species", "sweep", "export_cantera", "ambient", "optimum_mixture", "size", "oblique_shock",
           "oblique_detonation", "polar", "plot_polar"]


def run(case: str, recover: bool = True) -> dict:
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
