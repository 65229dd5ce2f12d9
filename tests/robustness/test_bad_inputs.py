"""Bad inputs, one row each with the message or outcome it must produce. Every row runs
in this process, and after every row a normal case must still give its normal result
(an H2/O2 point at assigned enthalpy and pressure, checked against Cantera on the species
data the engine loaded): a bad input may cost its own case, never the session."""

import os
import random
import struct

import pytest

import py_vorel

from support import store_lines
from support import thermo_lib_writer as lib
from support import thermp as ts

H2_O2 = ts.H2_O2
TP = "prob tp p,bar=1 t,k=3000"
# Reactants of the normal case: at 800 K their enthalpy is far from zero, so that its
# relative check means something.
H2_O2_800 = "reac fuel H2 wt%=100 t,k=800 oxid O2 wt%=100 t,k=800"
LIBRARY_TEXT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "species", "data",
                            "utherm_library.inp")
RESULTS = ts.HEADING  # the first heading of a column of results


# ---------------------------------------------------------------- the normal case

_reference = {}


def assert_normal_case(directory):
    """Runs the normal case in a fresh directory and checks its point against Cantera."""
    directory = os.path.join(str(directory), "normal")
    os.makedirs(directory, exist_ok=True)
    report = ts.run(directory, ["prob hp p,bar=10 o/f=6", H2_O2_800, "outp short", "end"])
    assert report is not None and any(r.startswith(ts.COMBUSTION_HEADING) for r in report)
    assert py_vorel.indx.npt[()] == 1
    if not _reference:
        h0, _ = ts.reactant_enthalpy(6.0, 800.0, 800.0)
        _reference["hp"] = ts.Mixture(6.0).equilibrium("hp", h=h0, p=10.0)
    ts.assert_point(1, _reference["hp"])


# ---------------------------------------------------------------- one row


def lines_of(report):
    return [r.rstrip() for r in report]


def has(report, line):
    return line.rstrip() in lines_of(report)


def run_row(tmp_path, lines, buffered=True, library=None):
    """Runs the lines (characters 0..255 written as those bytes) with the H/O library, or
    these library bytes, as "thermo.lib"; returns the report's lines."""
    path = tmp_path / "thermo.lib"
    if library is None:
        lib.write_library(str(path), ts.h_o_gases())
    else:
        path.write_bytes(library)
    (tmp_path / "case.inp").write_bytes(("\n".join(lines) + "\n").encode("latin-1"))
    if buffered:
        store_lines(lines)
    else:
        py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel(str(tmp_path) + "/", "case.inp", 1, 1)
    report = tmp_path / "case.out"
    return report.read_bytes().decode("latin-1").split("\n")[:-1] if report.exists() else None


def w15(text):
    return text.ljust(15)[:15]


def over_limit_formula():
    pairs = " ".join(f"{s} 1" for s in ["H", "O", "C", "N", "AR", "HE", "NE", "KR", "XE", "F", "CL", "BR", "S"])
    return f"reac fuel X {pairs} h,j/mol=0 wt%=100"


def library_text(changes=None, cut=None):
    with open(LIBRARY_TEXT) as f:
        text = f.read().splitlines()
    for k, line in (changes or {}).items():
        text[k] = line
    return ["ther"] + (text if cut is None else text[:cut])


LIB_LINES = library_text()

# name: (lines, buffered, expected lines, whether the case gives results)
ROWS = {
    "unknown keyword": (["prbo tp p,bar=1 t,k=3000", H2_O2, "end"], True,
                        [" FATAL ERROR IN INPUT FORMAT (INFREE)"], False),
    "unknown problem label": (["prob tp p,bar=1 t,k=3000 xyz=3", H2_O2, "end"], True,
                              [f"  WARNING!!  DID NOT RECOGNIZE {w15('xyz')} (INPUT)"], True),
    "unknown reactant label": ([TP, H2_O2 + " qqq", "end"], True,
                               [f" WARNING!! {w15('qqq')} NOT RECOGNIZED (INPUT)"], True),
    "unknown output label": ([TP, H2_O2, "outp zork", "end"], True,
                             [f"  WARNING!!  DID NOT RECOGNIZE {w15('zork')} (INPUT)"], True),
    "number where a reactant label belongs": (
        [TP, "reac fuel H2 wt%=100 50 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"], True,
        [f" WARNING!!  LITERAL EXPECTED FOR {w15('50')}(INPUT)"], True),
    "number where a species name belongs": (
        [TP, H2_O2, "only 123 H2O", "end"], True,
        [f" WARNING!!  {w15('123')} NOT A PRODUCT IN thermo.lib FILE (SEARCH)"], True),
    "name where the pressure belongs": (
        ["prob tp p,bar=abc t,k=3000", H2_O2, "end"], True,
        [f"  WARNING!!  DID NOT RECOGNIZE {w15('abc')} (INPUT)",
         " ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)", " FATAL ERROR IN DATASET (INPUT)"], False),
    "name where a reactant temperature belongs": (
        [TP, "reac fuel H2 wt%=100 t,k=warm oxid O2 wt%=100 t,k=298.15", "end"], True,
        [" REACTANT TEMPERATURE MISSING (INPUT)", " FATAL ERROR IN DATASET (INPUT)"], False),
    "malformed number": (
        ["prob tp p,bar=1 t,k=1.2.3", H2_O2, "end"], True,
        [f" WARNING!!  UNACCEPTABLE NUMBER {w15('1.2.3')} (INFREE)",
         " ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT)"], False),
    "27 pressures": (
        ["prob tp t,k=3000 p,bar=" + ",".join(str(k) for k in range(1, 28)), H2_O2, "outp short", "end"], True,
        [" NOTE!! MAXIMUM NUMBER OF ASSIGNED     p VALUES IS 26 (INPUT)"], True),
    "13 elements in a formula": (
        [TP, over_limit_formula(), "end"], True,
        [" MORE THAN 12 ELEMENTS IN THE FORMULA OF REACTANT  1 (INPUT)", " FATAL ERROR IN DATASET (INPUT)"], False),
    "token of 200 characters": (
        [TP, H2_O2, "outp " + "x" * 200, "end"], False,
        [f" WARNING!!  TOKEN LONGER THAN 24 CHARACTERS, ONLY {'x' * 24} IS KEPT (INFREE)",
         f"  WARNING!!  DID NOT RECOGNIZE {'x' * 15} (INPUT)"], True),
    # Only the first 132 columns of a line are read: the pressure beyond them is lost.
    "line of 1000 characters (file)": (
        ["prob tp t,k=3000" + " " * 200 + "p,bar=1" + " x" * 388, H2_O2, "end"], False,
        [" ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)"], False),
    # A value that runs past column 132 is cut there (t,k=298.15 read as 29): said, once.
    "value cut at column 132 (file)": (
        [TP, "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100".ljust(126) + "t,k=298.15", "end"], False,
        [" WARNING!!  LINE LONGER THAN 132 CHARACTERS, THE REST IS IGNORED: 8.15 (INFREE)"], None),
    "line of 1000 characters (buffer)": (
        ["prob tp t,k=3000" + " " * 200 + "p,bar=1" + " x" * 388, H2_O2, "end"], True,
        [" ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)"], False),
    "700 entries in one dataset": (
        [TP, H2_O2, "omit" + " a" * 64] + [" a" * 64] * 10 + ["end"], True,
        [" WARNING!!  MORE THAN 600 ENTRIES IN ONE DATASET, THE REST IS IGNORED (INFREE)"], True),
    "NUL byte in a line (file)": (
        [TP, "reac fuel H2 wt%=100\0 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "end"], False,
        [f" WARNING!!  UNACCEPTABLE NUMBER {w15(chr(0).join(['100', '']))} (INFREE)",
         " REACTANT AMOUNT MISSING (INPUT)", " FATAL ERROR IN DATASET (INPUT)"], False),
    # A line handed over from Python ends at its NUL: the oxidant after it is never seen.
    "NUL byte in a line (buffer)": (
        [TP, "reac fuel H2 wt%=100 t,k=298.15\0 oxid O2 wt%=100 t,k=298.15", "outp short", "end"], True,
        [" O/F=    0.00000  %FUEL=100.000000  R,EQ.RATIO= 0.000000  PHI,EQ.RATIO= 0.000000"], True),
    "1e308 as a temperature": (
        ["prob tp p,bar=1 t,k=1e308", H2_O2, "end"], True,
        [" THE TEMPERATURE=  0.1000+309 IS OUT OF RANGE FOR POINT    1(EQLBRM)",
         " CALCULATIONS STOPPED AFTER POINT  1(EQLBRM)"], None),
    "1e308 as a pressure": (
        ["prob tp p,bar=1e308 t,k=3000", H2_O2, "end"], True,
        [" CALCULATIONS STOPPED AFTER POINT  0(EQLBRM)"], False),
    "1e308 as a reactant temperature": (
        ["prob hp p,bar=1", "reac fuel H2 wt%=100 t,k=1e308 oxid O2 wt%=100 t,k=298.15", "end"], True,
        [f" YOUR ASSIGNED TEMPERATURE********K FOR {w15('H2')}", " ERROR IN REACTANTS DATASET (INPUT)"], False),
    "1e309 as a pressure": (
        ["prob tp p,bar=1e309 t,k=3000", H2_O2, "end"], True,
        [f" WARNING!!  UNACCEPTABLE NUMBER {w15('1e309')} (INFREE)",
         " ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)"], False),
    "NaN as a temperature": (
        ["prob tp p,bar=1 t,k=NaN", H2_O2, "end"], True,
        [f"  WARNING!!  DID NOT RECOGNIZE {w15('NaN')} (INPUT)",
         " ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT)"], False),
    "library text cut off inside an entry": (
        library_text(cut=4), False,
        [f" ERROR IN PROCESSING thermo.inp AT OR NEAR {w15('CO')} (UTHERM)", " FATAL ERROR IN DATASET (INPUT)"], False),
    "library text with its formula line one column to the right": (
        library_text(changes={2: " " + LIB_LINES[3]}), False,
        [f" ERROR IN PROCESSING thermo.inp AT OR NEAR {w15('CO')} (UTHERM)"], False),
    "library text with its header one column to the right": (
        library_text(changes={0: " " + LIB_LINES[1]}), False,
        [f" ERROR IN PROCESSING thermo.inp AT OR NEAR {w15('')} (UTHERM)"], False),
    "library text with NaN as a coefficient": (
        library_text(changes={4: " NaN" + LIB_LINES[5][4:]}) + [TP, "reac fuel CO wt%=100 t,k=298.15", "end"], False,
        [f" ERROR IN PROCESSING thermo.inp AT OR NEAR {w15('CO')} (UTHERM)"], False),
    "a shock slower than sound": (
        ["prob shock p,bar=1 t,k=298.15 u1=100 incd froz", H2_O2, "end"], True,
        [" POINT  1 IS DROPPED (SHCK)"], False),
    "a shock into a gas below the data's temperatures": (
        ["prob shock p,bar=1 t,k=100 u1=2000 incd eq", H2_O2, "end"], True,
        [" TEMPERATURE=  0.1000E+03 IS OUT OF EXTENDED RANGE FOR POINT    1 (SHCK)"], False),
    "1e308 as a shock speed": (
        ["prob shock p,bar=1 t,k=298.15 u1=1e308 incd refl eq froz", H2_O2, "end"], True, [], False),
    "1e308 as a detonation pressure": (["prob det p,bar=1e308", H2_O2, "end"], True, [], False),
    "a detonation from 1e-300 bar": (["prob det p,bar=1e-300 t,k=298.15", H2_O2, "end"], True, [], False),
    "binary garbage": ([bytes(range(256)).decode("latin-1") * 4], False,
                       [" FATAL ERROR IN INPUT FORMAT (INFREE)"], False),
    "seeded random bytes after a keyword line": (
        ["prob tp p,bar=1 t,k=3000", random.Random(7).randbytes(3000).decode("latin-1"), H2_O2, "end"], False,
        [], None),
}


@pytest.mark.parametrize("name", list(ROWS))
def test_bad_input_gives_its_message_and_the_process_lives_on(tmp_path, name):
    lines, buffered, expected, results = ROWS[name]
    report = run_row(tmp_path, lines, buffered=buffered)
    assert report is not None
    for line in expected:
        assert has(report, line), (name, line)
    if results is not None:
        assert any(r.startswith(RESULTS) for r in report) == results
    assert_normal_case(tmp_path)


def test_an_input_file_that_is_a_directory(tmp_path, capfd):
    os.mkdir(tmp_path / "case.inp")
    py_vorel.kio_comm.nlinesset[()] = 0
    py_vorel.py_vorel(str(tmp_path) + "/", "case.inp", 1, 0)
    out = capfd.readouterr().out
    assert out == " " + str(tmp_path / "case.inp").ljust(200) + " DOES NOT EXIST\n"
    assert sorted(os.listdir(tmp_path)) == ["case.inp"]
    assert_normal_case(tmp_path)


# ---------------------------------------------------------------- damaged "thermo.lib"

CRYOGENIC = "reac fuel H2(L) wt%=100 t,k=20.27 oxid O2(L) wt%=100 t,k=90.17"
STANDARD = lib.library_bytes(lib.standard_gases(), lib.standard_condensed(), lib.standard_reactants())


def record_bounds(data):
    """(start, end) of every framed record."""
    bounds, at = [], 0
    while at < len(data):
        (n,) = struct.unpack_from("<I", data, at)
        bounds.append((at, at + n + 8))
        at += n + 8
    assert at == len(data)
    return bounds


def cuts():
    """Every record boundary, and inside every record: in its leading length word, in
    its body and in its trailing length word."""
    out = []
    for k, (start, end) in enumerate(record_bounds(STANDARD)):
        out.append((f"before record {k + 1}", start, "END OF FILE" if start == 0 else "MISSING RECORDS"))
        for where, at in (("length word", start + 2), ("body", (start + end) // 2), ("trailing word", end - 1)):
            out.append((f"record {k + 1} {where}", at, "TRUNCATED RECORD"))
    return out + [("whole library", len(STANDARD), None)]


@pytest.mark.parametrize("where, at, reason", cuts(), ids=[c[0] for c in cuts()])
def test_truncated_library(tmp_path, where, at, reason):
    # The last two reactants of the library: looking them up reads every record.
    report = run_row(tmp_path, [TP, CRYOGENIC, "end"], library=STANDARD[:at])
    errors = [r for r in report if r.startswith(" ERROR READING ")]
    if reason is None:
        assert not errors and any(r.startswith(RESULTS) for r in report)
        return
    assert errors and errors[0].startswith(f" ERROR READING {tmp_path / 'thermo.lib'}: {reason} ("), errors
    assert not any(r.startswith(RESULTS) for r in report)
    assert_normal_case(tmp_path)


def other_layouts():
    good = STANDARD
    head = good[4:58]
    # Length words of 8 bytes.
    wide = b"".join(struct.pack("<Q", e - s - 8) + good[s + 4:e - 4] + struct.pack("<Q", e - s - 8)
                    for s, e in record_bounds(good))
    # Big-endian length words and numbers.
    tg = struct.unpack_from("<4d3i", head)
    big = lib.frame(struct.pack(">4d3i", *tg) + head[44:])
    big = struct.pack(">I", 54) + big[4:-4] + struct.pack(">I", 54) + good[58:]
    # Single-precision reals.
    single = lib.frame(struct.pack("<4f3i", *tg) + head[44:]) + good[58:]
    return {"8-byte length words": (wide, "RECORD LENGTH MISMATCH"),
            "big-endian": (big, "TRUNCATED RECORD"),
            "single-precision reals": (single, "RECORD LENGTH MISMATCH")}


@pytest.mark.parametrize("layout", list(other_layouts()))
def test_library_of_another_layout(tmp_path, layout):
    data, reason = other_layouts()[layout]
    report = run_row(tmp_path, [TP, H2_O2, "end"], library=data)
    assert any(r.startswith(f" ERROR READING {tmp_path / 'thermo.lib'}: {reason} (") for r in report), layout
    assert not any(r.startswith(RESULTS) for r in report)
    assert_normal_case(tmp_path)
