"""The engine's folders form layers: each includes only the folders below it, so that the
driver (run/) is the top of the engine and nothing below it reaches up into it."""

import pathlib
import re

import pytest

ENGINE = pathlib.Path(__file__).resolve().parents[1] / "engine"

CORE = {"state", "io"}
ALLOWED = {
    "io": {"io"},
    "state": {"state", "io"},
    "species": {"species"} | CORE,
    "equilibrium": {"equilibrium"} | CORE,
    "report": {"report"} | CORE,
    # The reaction part of the conductivity solves its systems with the linear solver.
    "transport": {"transport", "equilibrium"} | CORE,
    "problems": {"problems", "equilibrium", "report", "species", "transport"} | CORE,
    "run": {"run", "problems", "equilibrium", "report", "species", "transport"} | CORE,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)


def includes(folder):
    for path in sorted((ENGINE / folder).glob("*")):
        if path.suffix in (".h", ".cpp"):
            for target in INCLUDE.findall(path.read_text()):
                yield path.name, target


def test_every_engine_folder_has_a_layer():
    folders = {p.name for p in ENGINE.iterdir() if p.is_dir()}
    assert folders == set(ALLOWED)


@pytest.mark.parametrize("folder", sorted(ALLOWED))
def test_includes_stay_within_the_layers_below(folder):
    upward = [f"{folder}/{name} includes {target}/" for name, target in includes(folder)
              if target not in ALLOWED[folder]]
    assert upward == []


def test_the_check_sees_the_includes():
    # The driver includes the problem types and the state: a pattern that matched
    # nothing would let every layer pass.
    targets = {target for _, target in includes("run")}
    assert {"problems", "state", "species"} <= targets
