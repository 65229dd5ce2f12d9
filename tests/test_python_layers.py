"""The modules of python/vorel form floors: each imports (at its top or inside a
function) only modules of the floors below it, so that the command and the package's
face are the top and the one module that uses the engine is near the bottom.

    5  __init__, __main__              the package's face, python -m vorel
    4  cli                             the command
    3  sweep, design, waves            grids of calls; rocket design on the tables; oblique
                                       waves and polars
    2  problems                        the problem functions
    1  reactants, results, recovery,   reactants, tables, the command's recovery,
       export, hugoniot                species as Cantera YAML, jump conditions of waves
    0  _runner                         the use of the engine: libraries, runs, outcome
   -1  arguments, keywords, library,   checks of arguments, the keyword input as text, the
       plots, report_tables            bundled library's text, pictures, the report's tables
   -2  kinds                           the problem kinds and functions: their arguments,
                                       columns and units, recoveries and hints
       _batch, _outcome, _iotest       the compiled modules (the engine's own)
"""

import ast
import pathlib

import pytest

PACKAGE = pathlib.Path(__file__).resolve().parents[1] / "python" / "vorel"
FLOORS = {
    "__init__": 5, "__main__": 5,
    "cli": 4,
    "sweep": 3, "design": 3, "waves": 3,
    "problems": 2,
    "reactants": 1, "results": 1, "recovery": 1, "export": 1, "hugoniot": 1,
    "_runner": 0,
    "arguments": -1, "keywords": -1, "library": -1, "plots": -1, "report_tables": -1,
    "kinds": -2,
}
COMPILED = {"_batch", "_outcome", "_iotest"}


def imported(path):
    """The package's modules that a file imports, anywhere in it."""
    for node in ast.walk(ast.parse(path.read_text())):
        if isinstance(node, ast.ImportFrom) and node.module and node.module.split(".")[0] == "vorel":
            parts = node.module.split(".")
            if len(parts) > 1:
                yield parts[1]
            else:
                yield from (alias.name for alias in node.names)
        elif isinstance(node, ast.Import):
            for alias in node.names:
                parts = alias.name.split(".")
                if parts[0] == "vorel" and len(parts) > 1:
                    yield parts[1]


def test_every_module_has_a_floor():
    assert {p.stem for p in PACKAGE.glob("*.py")} == set(FLOORS)


@pytest.mark.parametrize("module", sorted(FLOORS))
def test_imports_reach_only_the_floors_below(module):
    floor = FLOORS[module]
    upward = sorted({name for name in imported(PACKAGE / f"{module}.py")
                     if name not in COMPILED and FLOORS.get(name, floor) >= floor})
    assert upward == [], f"{module} (floor {floor}) imports {upward}"
