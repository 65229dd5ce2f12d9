"""The run driver: file names, the missing-input line, opening failures, banner and cases."""

import os

import pytest

import py_vorel
from support import run_case, store_lines


def files_in(directory):
    return sorted(os.listdir(directory))


@pytest.mark.parametrize("myfile, report", [
    ("rkt.inp", "rkt.out"),
    ("a.b.inp", "a.out"),
    ("case", ".out"),          # no '.': the report is the prefix followed by .out
])
def test_file_names_from_prefix_and_input_name(tmp_path, myfile, report):
    (tmp_path / myfile).write_text("end\n")
    store_lines(["end"])
    py_vorel.py_vorel(str(tmp_path) + "/" + " " * 20, myfile, 1, 1)
    assert files_in(tmp_path) == sorted([myfile, report, "temp.dat", "thermo.lib", "trans.lib"])
    base = myfile.split(".")[0] if "." in myfile else ""
    assert py_vorel.cdata.pfile.tobytes().decode().rstrip() == str(tmp_path) + "/" + base + ".plt"


def test_libraries_only_with_read_data_and_no_report_without_make_out_files(tmp_path):
    (tmp_path / "x.inp").write_text("end\n")
    store_lines(["end"])
    py_vorel.py_vorel(str(tmp_path) + "/", "x.inp", 0, 2)
    assert files_in(tmp_path) == ["temp.dat", "x.inp"]
    assert py_vorel.kio_comm.makeio[()] == 0 and py_vorel.kio_comm.read_d[()] == 2


def test_missing_input_file(tmp_path, capsys):
    store_lines(["end"])                     # buffered lines do not replace the file
    prefix = str(tmp_path) + "/"
    py_vorel.py_vorel(prefix, "none.inp", 1.0, True)
    name = (prefix + "none.inp").ljust(200)
    assert capsys.readouterr().out == " " + name + " DOES NOT EXIST\n"
    assert files_in(tmp_path) == []
    py_vorel.py_vorel(prefix, "none.inp", 0, 1)
    assert capsys.readouterr().out == ""


def test_prefix_cut_to_196_and_names_without_blanks(tmp_path, capsys):
    py_vorel.py_vorel("d" * 300, "in.inp", 1, 0)       # no blank at all: the prefix is empty
    assert capsys.readouterr().out == " " + "in.inp".ljust(200) + " DOES NOT EXIST\n"
    py_vorel.py_vorel("", "f" * 200, 1, 0)             # 200 characters without a blank
    assert capsys.readouterr().out == " " + " " * 200 + " DOES NOT EXIST\n"


@pytest.mark.parametrize("blocked, make_out_files", [
    ("case.out", 1),
    ("temp.dat", 1),
    ("thermo.lib", 1),
    ("trans.lib", 0),
])
def test_a_file_that_cannot_be_opened(tmp_path, capsys, blocked, make_out_files):
    (tmp_path / blocked).mkdir()              # a directory where the file should be
    (tmp_path / "case.inp").write_text("end\n")
    store_lines(["end"])
    py_vorel.py_vorel(str(tmp_path) + "/", "case.inp", make_out_files, 1)
    printed = capsys.readouterr().out
    line = " CANNOT OPEN FILE " + str(tmp_path / blocked) + " (main)"
    report = tmp_path / "case.out"
    if blocked == "case.out" or not make_out_files:
        assert printed == (line + "\n" if make_out_files else "")
    else:
        assert printed == ""
        assert line in report.read_text().split("\n")
    assert py_vorel.kio_comm.nline[()] == 0      # no case was read


def test_banner(tmp_path):
    out = run_case(tmp_path, ["end"])
    rule = " " + "*" * 79
    assert out[0] == "" and out[1] == rule and out[2] == ""
    assert out[3].startswith(" " * 9 + "VOREL") and out[3][9] != " "
    assert out[4].startswith(" " * 19) and out[4][19] != " "
    assert out[5].startswith(" " * 5) and out[5][5] != " "
    assert out[6] == "" and out[7] == rule
    assert out[8:11] == ["", "", ""] and out[11] == " end"      # each case begins with three empty lines


def test_buffered_lines_survive_the_run_and_are_read_again(tmp_path):
    first = run_case(tmp_path, ["# one", "end"])
    assert py_vorel.kio_comm.nlinesset[()] == 2
    (tmp_path / "case.inp").write_text("# from the file\nend\n")
    py_vorel.py_vorel(str(tmp_path) + "/", "case.inp", 1, 0)
    assert (tmp_path / "case.out").read_text().split("\n")[11:13] == [" # one", " end"]
    py_vorel.kio_comm.nlinesset = 0           # back to reading the file
    py_vorel.py_vorel(str(tmp_path) + "/", "case.inp", 1, 0)
    assert (tmp_path / "case.out").read_text().split("\n")[11:13] == [" # from the file", " end"]
    assert py_vorel.kio_comm.nline[()] == -1


def test_every_case_of_the_input_is_read(tmp_path):
    lines = ["# first", "end", "# second", "end", "# trailing"]
    py_vorel.reactn.nreac = 0                 # no reactants: each case fails and the next is read
    out = run_case(tmp_path, lines)
    echoed = [line for line in out if line[1:] in lines]
    assert echoed == [" " + line for line in lines]
    assert out.count(" ERROR IN REACTANTS DATASET (INPUT)") == 2       # both cases were read
