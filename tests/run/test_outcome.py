"""The run outcome: what the engine records of a run (cases, points, the messages of each
failure, the error that ended the run), read through the package as vorel.outcome()."""

import os
import re
import sys

import pytest

import py_vorel
import vorel
from support import run_case

from support.thermp import H2_O2, run  # H/O library of Burcat gases, ranges 200..20000 K

GOOD = ["prob tp p,bar=1,10 t,k=2000,3000 o/f=8", H2_O2, "end"]
# 30000 K lies beyond the data's range (and 1.1 times its top): the point stays in the
# results but the problem stops there, so 50000 K is never reached.
OUT_OF_RANGE = ["prob tp p,bar=1 t,k=3000,30000,50000 o/f=8", H2_O2, "end"]
# An enthalpy below anything the gases reach: the first point cannot converge.
UNREACHABLE = ["prob hp p,bar=1,10 h/r=-30000 o/f=8", H2_O2, "end"]


def one_line(text):
    return " ".join(text.split())


def points(record, case=0):
    return [(p["number"], p["status"], p["kind"]) for p in record["cases"][case]["points"]]


def texts(point):
    return [m["text"] for m in point["messages"]]


def test_good_case_lists_every_point_in_order(tmp_path):
    run(tmp_path, GOOD)
    record = vorel.outcome()
    assert (record["cases_read"], record["cases_run"], record["fatal"]) == (1, 1, [])
    (case,) = record["cases"]
    assert (case["number"], case["problem"], case["read"], case["run"], case["points_assigned"]) == (1, "tp", True, True, 4)
    assert case["messages"] == []
    assert [(p["ip"], p["it"], p["p"], p["t"], p["oxf"], p["status"], p["kind"], p["messages"]) for p in case["points"]] == [
        (1, 1, 1.0, 2000.0, 8.0, "converged", None, []), (1, 2, 1.0, 3000.0, 8.0, "converged", None, []),
        (2, 1, 10.0, 2000.0, 8.0, "converged", None, []), (2, 2, 10.0, 3000.0, 8.0, "converged", None, [])]
    assert [p["number"] for p in case["points"]] == [1, 2, 3, 4]


@pytest.mark.parametrize("make_out_files", [1, 0])
def test_failed_points_carry_the_engines_messages_with_or_without_a_report(tmp_path, make_out_files):
    report = run(tmp_path / "", OUT_OF_RANGE, make_out_files=make_out_files)
    record = vorel.outcome()
    (case,) = record["cases"]
    assert case["points_assigned"] == 3 and record["fatal"] == []
    assert points(record) == [(1, "converged", None), (2, "stopped", "temperature_range")]  # 3 never reached
    stopped = case["points"][1]
    assert texts(stopped) == ["THE TEMPERATURE= 0.3000E+05 IS OUT OF RANGE FOR POINT 2(EQLBRM)",
                              "CALCULATIONS STOPPED AFTER POINT 2(EQLBRM)"]
    assert [m["kind"] for m in stopped["messages"]] == ["temperature_range", "stopped"]
    # the stopped point stays in the results, as the record says
    assert list(py_vorel.prtout.ttt[:2]) == [3000.0, 30000.0]
    if make_out_files:
        written = one_line(" ".join(report))
        assert all(text in written for text in texts(stopped))
    else:
        assert report is None


def test_a_point_that_fails_is_dropped_and_ends_its_case(tmp_path):
    run(tmp_path, UNREACHABLE)
    record = vorel.outcome()
    (case,) = record["cases"]
    assert case["problem"] == "hp" and case["points_assigned"] == 2
    assert points(record) == [(1, "failed", "iteration_limit")]
    assert texts(case["points"][0]) == ["50 ITERATIONS DID NOT SATISFY CONVERGENCE REQUIREMENTS FOR THE POINT 1 (EQLBRM)",
                                        "CALCULATIONS STOPPED AFTER POINT 0(EQLBRM)"]
    assert py_vorel.indx.npt[()] == 0


def test_each_run_starts_a_fresh_record_and_routines_called_alone_leave_it(tmp_path):
    run(tmp_path, UNREACHABLE)
    run(tmp_path, GOOD)
    record = vorel.outcome()
    assert all(p["status"] == "converged" for p in record["cases"][0]["points"])
    py_vorel.indx.npt[()] = 1
    py_vorel.eqlbrm()  # a point outside any run is not one of the run's
    assert vorel.outcome() == record


def test_a_skipped_case_keeps_its_messages_and_the_next_case_runs(tmp_path):
    run(tmp_path, ["prob tp p,bar=1 o/f=8", H2_O2, "end"] + GOOD)
    record = vorel.outcome()
    assert (record["cases_read"], record["cases_run"], record["fatal"]) == (2, 1, [])
    skipped, good = record["cases"]
    assert (skipped["read"], skipped["run"], skipped["points"]) == (True, False, [])
    assert [(m["kind"], m["text"]) for m in skipped["messages"]] == [
        ("dataset", "ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT)"),
        ("dataset", "FATAL ERROR IN DATASET (INPUT)")]
    assert good["number"] == 2 and len(good["points"]) == 4


@pytest.mark.parametrize("lines, kind, text", [
    (["hello", "prob tp p,bar=1 t,k=3000", H2_O2, "end"], "input_format", r"FATAL ERROR IN INPUT FORMAT \(INFREE\)$"),
    (["prob tp p,bar=1 t,k=3000", H2_O2, "only H2 H", "end"], "missing_products",
     r"PRODUCT SPECIES CONTAINING THE ELEMENT O MISSING FATAL ERROR \(SEARCH\)$"),
])
def test_errors_that_end_the_run(tmp_path, lines, kind, text):
    run(tmp_path, lines + GOOD)
    record = vorel.outcome()
    assert record["cases_run"] == 0
    assert [m["kind"] for m in record["fatal"]] == [kind] and re.match(text, record["fatal"][0]["text"])


def test_an_unreadable_library_skips_the_case(tmp_path):
    with open(tmp_path / "thermo.lib", "wb") as f:
        f.write(b"\x07\x00\x00\x00not a library")
    run_case(tmp_path, OUT_OF_RANGE, read_data=1)
    record = vorel.outcome()
    (case,) = record["cases"]
    assert (record["fatal"], case["run"]) == ([], False)
    assert case["messages"][0] == {"kind": "library",
                                   "text": f"ERROR READING {tmp_path}/thermo.lib: RECORD LENGTH MISMATCH (REACT)"}


def test_missing_input_file_is_recorded_without_a_report(tmp_path, capsys):
    py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel(str(tmp_path) + "/", "absent.inp", 0, 0)
    assert capsys.readouterr().out == ""
    record = vorel.outcome()
    assert record["fatal"] == [{"kind": "missing_input", "text": f"{tmp_path}/absent.inp DOES NOT EXIST"}]
    assert (record["cases_read"], record["cases"]) == (0, [])


H2_O2_298 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"


@pytest.mark.parametrize("lines, where, kind, text", [
    # water at 300 K: nearly all liquid, the point converges with the warning
    (["prob tp p,bar=1 t,k=300 o/f=7.936", H2_O2_298], "point", "low_gas_fraction",
     "WARNING! RESULTS MAY BE WRONG FOR POINT 1 DUE TO LOW MOLE FRACTION OF GASES"),
    (["prob tp p,bar=1 t,k=3000 xyz=3 o/f=8", H2_O2_298], "case", "input_ignored", "WARNING!! DID NOT RECOGNIZE xyz (INPUT)"),
    (["prob tp p,bar=1 t,k=3000 o/f=8", H2_O2_298, "only H2 H2O O2 XX"], "case", "not_a_product",
     "WARNING!! XX NOT A PRODUCT IN thermo.lib FILE (SEARCH)"),
    (["prob tp p,bar=1 t,k=300 o/f=8", H2_O2_298, "insert NOPE"], "case", "not_inserted",
     "WARNING!!! NOPE NOT FOUND FOR INSERTION"),
])
def test_warnings_of_a_successful_run_are_recorded_apart_from_failures(tmp_path, lines, where, kind, text):
    from support import thermo_lib_writer

    report = thermo_lib_writer.run_with_library(tmp_path, lines)
    record = vorel.outcome()
    (case,) = record["cases"]
    assert [p["status"] for p in case["points"]] == ["converged"] and case["messages"] == []
    # a warning is no failure (a converged point may still carry a singular matrix it got past)
    assert all(m["kind"] != kind for p in case["points"] for m in p["messages"])
    warnings = case["points"][0]["warnings"] if where == "point" else case["warnings"]
    assert [w["kind"] for w in warnings] == [kind]
    assert warnings[0]["text"].startswith(text)
    assert warnings[0]["text"] in one_line(" ".join(report))  # said in the report as before
