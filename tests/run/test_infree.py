"""The free-form reader: datasets, tokens, numbers, push-back and the end of input."""

import numpy as np
import pytest

import py_vorel
from support import run_case, store_lines


def read_datasets(lines, dataset, calls=1):
    """Reads `calls` datasets from buffered lines; returns per call (entries, readok)
    where entries are the (text, kind, value) triples up to the last entry written."""
    cin, lcin, dpin = dataset
    store_lines(lines)
    py_vorel.kio_comm.nline[()] = 0
    results = []
    for _ in range(calls):
        cin[:] = b"?" * 15
        lcin[:] = 99
        dpin[:] = -1.0
        readok = np.array(1, dtype=np.int32)
        py_vorel.infree(True, cin, 0, lcin, dpin)
        touched = [k for k in range(600) if lcin[k] != 99]
        n = touched[-1] + 1 if touched else 0
        results.append([(cin[k].decode().rstrip(), int(lcin[k]), float(dpin[k])) for k in range(n)])
    return results


def test_dataset_with_labels_and_numbers(dataset):
    first, second = read_datasets(["  prob tp p,bar=1,10 t,k=3000", "end"], dataset, calls=2)
    # entry 8, opened at the end of the first line, is dropped when 'end' is pushed back
    assert first[:7] == [("prob", -4, 0.0), ("tp", -2, 0.0), ("p,bar", -5, 0.0), ("1", 3, 1.0),
                         ("10", 3, 10.0), ("t,k", -3, 0.0), ("3000", 6, 3000.0)]
    assert first[7] == ("", 0, 0.0)
    assert py_vorel.kio_comm.nline[()] == 2
    assert second == [("end", 0, 0.0)]
    assert dataset[0][0] == b"end" + b" " * 12


@pytest.mark.parametrize("line, tokens", [
    ("reac t,k=3000,4000", [("t,k", -3, 0.0), ("3000", 2, 3000.0), ("4000", 2, 4000.0)]),
    ("reac p,bar 1 ,, 10", [("p,bar", -5, 0.0), ("1", 2, 1.0), ("10", 2, 10.0)]),
    ("reac case=1a2", [("case", -4, 0.0), ("1a2", 0, 0.0)]),
    ("reac o/f=2.x", [("o/f", -3, 0.0), ("2.x", 0, 0.0)]),
    ("reac 5 x", [("5", 0, 0.0), ("x", -1, 0.0)]),                   # no label before 5
    ("reac a=b=c", [("a", -1, 0.0), ("b", -1, 0.0), ("c", -1, 0.0)]),
    ("reac x 1=2", [("x", -1, 0.0), ("1=2", 0, 0.0)]),              # '=' inside a number
    ("reac x 1,2,3", [("x", -1, 0.0), ("1", 2, 1.0), ("2", 2, 2.0), ("3", 2, 3.0)]),
    ("reac 1,2", [("1,2", 0, 0.0)]),                                # ',' stays in a label-less number
    ("reac\tx\t-1.5e3 +2d-1 .5 7. 3-2", [("x", -1, 0.0), ("-1.5e3", 2, -1500.0), ("+2d-1", 2, 0.2),
                                        (".5", 2, 0.5), ("7.", 2, 7.0), ("3-2", 2, 0.03)]),
    ("reactants,x=1", [("1", 0, 0.0)]),                             # keyword word runs to '='
    ("reac " + "abcdefghij" * 2, [("abcdefghijabcde", -20, 0.0)]),  # label length beyond 15
    ("reac x 1e400 - 1e 1.2.3", [("x", -1, 0.0), ("1e400", 0, 0.0), ("-", 0, 0.0), ("1e", 0, 0.0),
                                  ("1.2.3", 0, 0.0)]),
])
def test_tokenising(line, tokens, dataset):
    (entries,) = read_datasets([line], dataset)
    assert entries[0][:2] == ("reac", -4)
    assert entries[1:1 + len(tokens)] == tokens
    assert entries[1 + len(tokens)] == ("", 0, 0.0)   # empty entry left at end of input


def test_continuation_lines_comments_and_end_of_input(dataset):
    lines = ["reac fuel H2", "# a comment", "   ! another", "x", "", "  moles=1", "outp massf"]
    first, second = read_datasets(lines, dataset, calls=2)
    assert [e[:2] for e in first] == [("reac", -4), ("fuel", -4), ("H2", -2), ("moles", -5), ("1", 4), ("", 0)]
    assert second[:2] == [("outp", -4, 0.0), ("massf", -5, 0.0)]
    store_lines(["reac x"])
    py_vorel.kio_comm.nline[()] = 1                 # everything consumed: end at once
    assert read_after_end(dataset)


def read_after_end(dataset):
    cin, lcin, dpin = dataset
    lcin[:] = 99
    py_vorel.infree(True, cin, 0, lcin, dpin)
    return py_vorel.kio_comm.nline[()] == 2 and lcin[1] == 99


@pytest.mark.parametrize("keyword", ["end", "ends", "ending", "ther", "tran"])
def test_keywords_that_stand_alone(keyword, dataset):
    (entries,) = read_datasets([keyword + " rest of line ignored", "prob tp"], dataset)
    assert entries == [(keyword[:4], 0, 0.0)]
    assert py_vorel.kio_comm.nline[()] == 1


def report_after(tmp_path, lines, **kw):
    out = run_case(tmp_path, lines, **kw)
    banner_end = [i for i, l in enumerate(out) if l.startswith(" ****")][1]
    return out[banner_end + 1:]


def test_echo_and_fatal_format_error(tmp_path):
    long_line = "omit " + "ab " * 40
    body = report_after(tmp_path, ["# comment", long_line, "Reac continues the dataset", "end",
                                   "Reac fuel", "prob tp"])
    at = body.index(" # comment")
    assert body[at:at + 5] == [" # comment", " " + long_line[:80], " " + long_line[80:].rstrip(),
                               " Reac continues the dataset", " end"]
    while body[-1] == "":
        body.pop()
    assert body[-2:] == ["", " FATAL ERROR IN INPUT FORMAT (INFREE)"]
    assert " Reac fuel" not in body and " prob tp" not in body   # the run stopped there


def test_warnings_in_the_report(tmp_path):
    body = report_after(tmp_path, ["reac o/f=2.x case=1a2 t=" + "9" * 30, "end"])
    assert " WARNING!!  UNACCEPTABLE NUMBER 2.x             (INFREE)" in body
    assert not any("1a2" in line and "WARNING" in line for line in body)
    assert any(line.startswith(" WARNING!!  TOKEN LONGER THAN 24 CHARACTERS") for line in body)


def test_a_dataset_of_700_entries_stops_at_600(tmp_path, dataset):
    lines = ["omit" + " a" * 60] + [" a" * 64] * 10       # 700 names
    (entries,) = read_datasets(lines, dataset)
    assert len(entries) == 600 and all(e == ("a", -1, 0.0) for e in entries[1:])
    body = report_after(tmp_path, lines + ["end"])
    assert " WARNING!!  MORE THAN 600 ENTRIES IN ONE DATASET, THE REST IS IGNORED (INFREE)" in body


def test_file_input_pushes_lines_back(tmp_path):
    lines = ["prob tp p=1", "   t=3000", "reac x", "end", "reac y", "end"]
    body = report_after(tmp_path, lines, buffered=False)
    assert [line for line in body if line[1:] in lines] == [" " + line for line in lines]
