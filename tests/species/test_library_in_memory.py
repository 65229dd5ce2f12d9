"""The species library kept in memory from run to run: a library that changes between two
runs of one process (compiled by a ther dataset, replaced, rewritten, cut short) is the
one the second run reads, with the messages a fresh process gives; and selection and
lookup from memory leave the state a fresh process leaves, over a sequence of cases."""

import os
import time
from pathlib import Path

import numpy as np
import pytest

import py_vorel
from support import run_case, run_python
from support import thermo_lib_writer as lib

DATA = Path(__file__).parent / "data"
H2_O2 = ["reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "prob tp p,bar=1 t,k=3000", "end"]
# Formula and enthalpy given: nothing to look up.
H2_O2_GIVEN = ["reac fuel H2 H 2 h,j/mol=0 wt%=100 oxid O2 O 2 h,j/mol=0 wt%=100", "prob tp p,bar=1 t,k=3000",
               "end"]
BLOCKS = ["cdata", "comp", "indx", "inpt", "misci", "miscl", "miscr", "prtout", "reactn", "therm", "trnp"]


def species():
    return [py_vorel.cdata.prod[j].tobytes().decode().rstrip() for j in range(1, py_vorel.indx.ngc[()] + 1)]


def renamed_library(old, new):
    """The standard library with one gas renamed (same length: the file keeps its size)."""
    gases = lib.standard_gases()
    for e in gases:
        if e.name == old:
            e.name = new
    return lib.library_bytes(gases, lib.standard_condensed(), lib.standard_reactants())


def in_fresh_process(directory, lines):
    """The report of these lines run in a new interpreter, which has no library in memory."""
    code = f"""
import sys
sys.path.insert(0, {str(Path(__file__).parents[1])!r})
from support import run_case
print("\\n".join(run_case({str(directory)!r}, {lines!r}, read_data=1)))
"""
    done = run_python(code)
    assert done.returncode == 0, done.stderr
    return done.stdout.split("\n")[:-1]


def test_library_replaced_or_rewritten_with_the_same_size_and_times(tmp_path):
    path = tmp_path / "thermo.lib"
    lib.write_standard(path)
    run_case(tmp_path, H2_O2, read_data=1)
    assert "OH" in species()
    before = os.stat(path)

    # Another file under the name, same size and modification time.
    other = tmp_path / "other.lib"
    other.write_bytes(renamed_library("OH", "HO"))
    os.utime(other, ns=(before.st_atime_ns, before.st_mtime_ns))
    os.replace(other, path)
    run_case(tmp_path, H2_O2, read_data=1)
    assert "HO" in species() and "OH" not in species()

    # The same file rewritten in place, its times put back.
    with open(path, "r+b") as f:
        f.write(renamed_library("OH", "OX"))
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))
    run_case(tmp_path, H2_O2, read_data=1)
    assert "OX" in species() and "HO" not in species()


def test_a_settled_library_changed_in_place_is_read_again(tmp_path):
    path = tmp_path / "thermo.lib"
    lib.write_standard(path)
    time.sleep(2.1)  # older than the resolution of the file times: its stamp is trusted
    run_case(tmp_path, H2_O2, read_data=1)
    run_case(tmp_path, H2_O2, read_data=1)
    assert "OH" in species()
    with open(path, "r+b") as f:
        f.write(renamed_library("OH", "HO"))
    run_case(tmp_path, H2_O2, read_data=1)
    assert "HO" in species() and "OH" not in species()


def test_a_library_compiled_by_a_ther_dataset_is_read_by_the_next_case_and_run(tmp_path):
    lib.write_standard(tmp_path / "thermo.lib")
    run_case(tmp_path, H2_O2, read_data=1)
    standard = species()
    assert "OH" in standard

    text = (DATA / "utherm_library.inp").read_text()
    lines = ["ther"] + text.rstrip("\n").split("\n") + H2_O2_GIVEN
    run_case(tmp_path, lines, read_data=1, buffered=False)
    compiled = species()
    assert compiled != standard and "OH" not in compiled and "H2O" in compiled

    report = run_case(tmp_path, H2_O2_GIVEN, read_data=1)
    assert species() == compiled
    assert report == in_fresh_process(tmp_path, H2_O2_GIVEN)


def late_faults():
    """Libraries cut short or damaged after the product section: selection reads them
    whole, and a reactant lookup meets the fault only for a reactant at or after it."""
    gases, condensed, reactants = lib.standard_gases(), lib.standard_condensed(), lib.standard_reactants()
    good = lib.library_bytes(gases, condensed, reactants)
    products = len(lib.library_bytes(gases, condensed))
    first_reactant = len(lib.reactant_records(reactants[0]))
    return {
        "cut before the reactants": good[:products],
        "cut inside the second reactant": good[:products + first_reactant + 50],
        "last product record cut": good[:products - 20],
        **{name: data for name, (data, _) in lib.broken_libraries().items()
           if name in ("cut inside a record", "counts out of order")},
    }


@pytest.mark.parametrize("fault", list(late_faults()))
@pytest.mark.parametrize("reactants", [
    "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
    "reac fuel H2(L) wt%=100 t,k=20.27 oxid O2(L) wt%=100 t,k=90.17",
])
def test_a_damaged_library_gives_the_messages_of_a_fresh_process(tmp_path, fault, reactants):
    path = tmp_path / "thermo.lib"
    lib.write_standard(path)
    lines = [reactants, "prob tp p,bar=1 t,k=3000", "end"]
    run_case(tmp_path, lines, read_data=1)
    assert py_vorel.indx.ngc[()] > 0

    path.write_bytes(late_faults()[fault])
    report = run_case(tmp_path, lines, read_data=1)
    assert report == in_fresh_process(tmp_path, lines)
    # The gases H2 and O2 are products: a fault among the reactants is not met.
    unseen = fault in ("cut before the reactants", "cut inside the second reactant") and "(L)" not in reactants
    assert any("ERROR READING" in line for line in report) != unseen

    lib.write_standard(path)
    run_case(tmp_path, lines, read_data=1)
    assert py_vorel.indx.ngc[()] > 0


SEQUENCE = [
    H2_O2,
    ["reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=75 t,k=298.15 oxid N2 wt%=25 t,k=298.15",
     "prob tp p,bar=1 t,k=3000", "end"],
    ["reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "prob hp p,bar=1", "only CO2 H2O N2 O2 *N CO C Ar",
     "end"],
    ["reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "prob tp p,bar=1 t,k=800",
     "only H2O(cr) H2 O2 H2O(L) H2O", "end"],
    ["reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "prob hp p,bar=1", "omit CO2 N C", "end"],
    ["reac fuel Al(cr) wt%=30 t,k=298.15 oxid O2 wt%=70 t,k=298.15", "prob tp p,bar=10 t,k=2500", "end"],
    ["reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", "prob hp p,bar=1", "end"],
    H2_O2,
]


def snapshot():
    out = {}
    for block in BLOCKS:
        b = getattr(py_vorel, block)
        for member in dir(b):
            value = getattr(b, member)
            if not member.startswith("_") and isinstance(value, np.ndarray):
                out[f"{block}.{member}"] = np.array(value, copy=True)
    return out


def library_variant(k):
    """The standard library, with (k odd) or without an extra reactant that no case uses:
    other bytes, the same results."""
    reactants = lib.standard_reactants()
    if k % 2:
        reactants.append(lib.Entry("ZZ(L)", [("H", 2.0)], 2.016, ranges=0, phase=1, tlow=20.0, thigh=0.0))
    return lib.library_bytes(lib.standard_gases(), lib.standard_condensed(), reactants)


def run_sequence(directory, tag, afresh):
    """Runs SEQUENCE in a new interpreter (both sequences start from the state at load),
    the library rewritten before every case when afresh; saves each case's report and
    state blocks."""
    code = f"""
import sys
import numpy as np
from pathlib import Path
sys.path.insert(0, {str(Path(__file__).parents[1])!r})
sys.path.insert(0, {str(Path(__file__).parent)!r})
from support import run_case
from test_library_in_memory import SEQUENCE, library_variant, snapshot
d = Path({str(directory)!r})
(d / "thermo.lib").write_bytes(library_variant(0))
for n, lines in enumerate(SEQUENCE):
    if {afresh!r}:
        (d / "thermo.lib").write_bytes(library_variant(n + 1))
    report = run_case(d, lines, read_data=1)
    (d / f"{tag}{{n}}.out").write_text("\\n".join(report))
    np.savez(d / f"{tag}{{n}}.npz", **snapshot())
"""
    done = run_python(code)
    assert done.returncode == 0, done.stderr


def test_a_sequence_of_cases_leaves_the_state_of_cases_read_afresh(tmp_path):
    """The sequence on one library, which stays in memory from case to case, leaves after
    every case each state block and report as the same sequence on a library whose bytes
    change before every case, so that each case decodes it anew and selects from scratch."""
    run_sequence(tmp_path, "kept", afresh=False)
    run_sequence(tmp_path, "afresh", afresh=True)
    for n, lines in enumerate(SEQUENCE):
        kept, afresh = np.load(tmp_path / f"kept{n}.npz"), np.load(tmp_path / f"afresh{n}.npz")
        assert int(kept["indx.ngc"]) > 0, lines
        assert (tmp_path / f"kept{n}.out").read_text() == (tmp_path / f"afresh{n}.out").read_text(), lines
        assert sorted(kept.files) == sorted(afresh.files)
        for member in kept.files:
            np.testing.assert_array_equal(kept[member], afresh[member], err_msg=f"case {n}: {member}")
