"""The species-library compiler: the library text after a ther keyword line, compiled into
"thermo.lib" through "temp.dat".

Fixture: data/utherm_library.inp. The coefficients of CO, H2O, AL, H2O(s), H2O(L), Air, O2
and N2H4(L) come from the Burcat database (thermochem's BURCAT_THR.xml, written as
exponent/coefficient pairs); e-, AL(cr), CH3CH2CH2CH2CH3 and RP-1 carry simple made-up
values. Some entries are bent on purpose (see their comment columns). The expected records
below are written out by hand from that text.
"""

import math
import os
import struct
from pathlib import Path

import pytest

import py_vorel
from support import run_case

DATA = Path(__file__).parent / "data"
LIBRARY = DATA / "utherm_library.inp"
HEADER_LINE = "   200.000  1000.000  6000.000 20000.000  9/09/04"
OLD_LIBRARY = b"a library written by an earlier run\x00\x01\x02"


# ---- the binary files ---------------------------------------------------------------------

def records(path):
    """The records of a framed file, each checked for matching length words."""
    data = Path(path).read_bytes()
    out, i = [], 0
    while i < len(data):
        (n,) = struct.unpack_from("<I", data, i)
        body = data[i + 4:i + 4 + n]
        assert len(body) == n and struct.unpack_from("<I", data, i + 4 + n) == (n,)
        out.append(body)
        i += 8 + n
    return out


def text(s, width):
    return s.encode().ljust(width)


def pack_header(tg, g, p, n, date):
    return struct.pack("<4d3i", *tg, g, p, n) + text(date, 10)


def pack_prefix(name, ranges, date, formula, phase, tlow, thigh, mw):
    formula = list(formula) + [("", 0.0)] * (5 - len(formula))
    body = text(name, 15) + struct.pack("<i", ranges) + text(date, 6)
    for symbol, count in formula:
        body += text(symbol, 2) + struct.pack("<d", count)
    return body + struct.pack("<i3d", phase, tlow, thigh, mw)


def pack_reals(*sets):
    values = [x for s in sets for x in s]
    return struct.pack(f"<{len(values)}d", *values)


def prefix_of(record):
    name, ranges, date = struct.unpack_from("<15si6s", record, 0)
    formula = [struct.unpack_from("<2sd", record, 25 + 10 * k) for k in range(5)]
    phase, tlow, thigh, mw = struct.unpack_from("<i3d", record, 75)
    return dict(name=name.decode().rstrip(), ranges=ranges, date=date.decode(), formula=formula,
                phase=phase, tlow=tlow, thigh=thigh, mw=mw)


def sets_of(record, offset=103):
    values = struct.unpack_from("<27d", record, offset)
    return [list(values[9 * s:9 * s + 9]) for s in range(3)]


ZERO = [0.0] * 9


# ---- library texts ------------------------------------------------------------------------

def fixture_lines():
    return LIBRARY.read_text().split("\n")[:-1]


def entry(name, rename=None):
    """The lines of one entry of the fixture (line A to its last coefficient line)."""
    lines = fixture_lines()
    for i, line in enumerate(lines):
        if line[:15].rstrip() == name and i > 0:
            ranges = int(lines[i + 1][:2])
            block = lines[i:i + 2 + (3 * ranges if ranges else 1)]
            if rename is not None:
                block[0] = rename.ljust(15) + block[0][15:]
            return block
    raise KeyError(name)


def compile_text(tmp_path, library, after=(), make_out_files=1):
    """Runs an input whose first dataset is ther followed by the library text, over a
    former "thermo.lib"; returns the report and the records of "thermo.lib" and "temp.dat"."""
    report = run_failing(tmp_path, library, after, make_out_files)
    return report, records(tmp_path / "thermo.lib"), records(tmp_path / "temp.dat")


def run_failing(tmp_path, library, after=(), make_out_files=1):
    (tmp_path / "thermo.lib").write_bytes(OLD_LIBRARY)
    return run_case(tmp_path, ["ther"] + list(library) + list(after), make_out_files=make_out_files,
                    read_data=1, buffered=False)


def listing(report):
    """The report lines after the echo of the ther line, up to the next empty line."""
    lines = report[report.index(" ther") + 1:]
    return lines[:lines.index("")] if "" in lines else lines


# ---- Cp/R, H/R and S/R of one coefficient set ---------------------------------------------

def cp(a, t):
    return a[0] / t**2 + a[1] / t + a[2] + a[3] * t + a[4] * t**2 + a[5] * t**3 + a[6] * t**4


def h_over_r(a, t):
    return (-a[0] / t + a[1] * math.log(t) + a[2] * t + a[3] * t**2 / 2 + a[4] * t**3 / 3
            + a[5] * t**4 / 4 + a[6] * t**5 / 5 + a[7])


def s_over_r(a, t):
    return (-a[0] / (2 * t**2) - a[1] / t + a[2] * math.log(t) + a[3] * t + a[4] * t**2 / 2
            + a[5] * t**3 / 3 + a[6] * t**4 / 4 + a[8])


# ---- the compiled fixture -----------------------------------------------------------------

CO_1 = [0.0, 0.0, 3.5795335, -6.1035369e-4, 1.0168143e-6, 9.0700586e-10, -9.0442449e-13, -1.4344086e4, 3.5084093]
CO_2 = [0.0, 0.0, 3.0484859, 1.3517281e-3, -4.8579405e-7, 7.8853644e-11, -4.6980746e-15, -1.4266117e4, 6.0170977]
# given with the exponents in falling order
H2O_1 = [0.0, 0.0, 4.1986352, -2.0364017e-3, 6.5203416e-6, -5.4879269e-9, 1.771968e-12, -3.0293726e4, -8.4900901e-1]
H2O_2 = [0.0, 0.0, 2.6770389, 2.9731816e-3, -7.7376889e-7, 9.4433514e-11, -4.2689991e-15, -2.9885894e4, 6.88255]
# pair 6 has exponent 5 (dropped), pair 7 a second exponent 0 whose 3.2 replaces 3.11112433
AL_1 = [0.0, 0.0, 3.2, -3.5938231e-3, 8.14749313e-6, -8.08808966e-9, 2.93132463e-12, 3.8828339e4, 2.8404573]
AL_2 = [0.0, 0.0, 2.53385701, -4.65859492e-5, 2.82798048e-8, -8.54362013e-12, 1.02207983e-15, 3.89045662e4, 5.37984179]
E_12 = [0.0, 0.0, 2.5, 0.0, 0.0, 0.0, 0.0, -745.375, -11.72081]
ICE = [5.2967797, -6.75749247e-2, 5.16942109e-4, -1.4385336e-6, 1.52564794e-9]
ICE_1 = [150.0, 0.0] + ICE + [-3.62266557e4, -1.79220428e1]
ICE_2 = [0.0, 0.0] + ICE + [-3.62266557e4, -1.79220428e1]       # the T**-2 term is gone
WATER = [0.0, 0.0, 72.5575005, -0.662445402, 2.56198746e-3, -4.36591923e-6, 2.78178981e-9, -4.18865499e4, -288.280137]
AL_CR = [0.0, 0.0, 2.5, 1.0e-3, 0.0, 0.0, 0.0, -800.0, -11.0]
AIR_1 = [0.0, 0.0, 3.5683962, -6.78729429e-4, 1.55371476e-6, -3.2993706e-12, -4.66395387e-13, -1.06234659e3, 3.71582965]
AIR_2 = [0.0, 0.0, 3.08792717, 1.24597184e-3, -4.23718945e-7, 6.74774789e-11, -3.97076972e-15, -9.95262755e2, 5.9596093]
O2_1 = [0.0, 0.0, 3.78245636, -2.99673415e-3, 9.847302e-6, -9.68129508e-9, 3.24372836e-12, -1.06394356e3, 3.65767573]
N2H4 = [0.0, 0.0, 12.0310475, -1.58854987e-2, 7.53502039e-5, -9.15945394e-8, 4.07674892e-11, 2.67428635e3, -51.8137624]
WATER_FORMULA = [("H", 2.0), ("O", 1.0)]
AIR_FORMULA = [("N", 1.56168), ("O", 0.41959), ("AR", 0.009365), ("C", 0.000319)]

# (prefix, coefficient bytes, synthesized third range?) per gaseous product
GASES = [
    (pack_prefix("CO", 2, "RUS79", [("C", 1.0), ("O", 1.0)], 0, 1000.0, 6000.0, 28.0104), [CO_1, CO_2], True),
    (pack_prefix("H2O", 2, "L 5/89", WATER_FORMULA, 0, 1000.0, 6000.0, 18.01528), [H2O_1, H2O_2], True),
    (pack_prefix("AL", 2, "L 4/89", [("AL", 1.0)], 0, 1000.0, 6000.0, 26.98154), [AL_1, AL_2], True),
    (pack_prefix("e-", 2, "g12/98", [("E", 1.0)], 0, 1000.0, 6000.0, 5.48579903e-4), [E_12, E_12], True),
    (pack_prefix("*CH3CH2CH2CH2CH", 3, "T12/99", [("C", 5.0), ("H", 12.0)], -1, 6000.0, 20000.0, 72.14878),
     [[0.0, 0.0, 5.0, 1.0e-3, 0.0, 0.0, 0.0, -1000.0, 11.0], [0.0, 0.0, 6.0, 2.0e-3, 0.0, 0.0, 0.0, -2000.0, 12.0],
      [0.0, 0.0, 7.0, 3.0e-3, 0.0, 0.0, 0.0, -3000.0, 13.0]], False),
]
CONDENSED = [  # running range numbers 1, 2, 3 for ice and water; aluminium starts again at 1
    pack_prefix("H2O(s)", 2, "L 5/89", WATER_FORMULA, 1, 200.0, 250.0, 18.01528) + pack_reals(ICE_1),
    pack_prefix("H2O(s)", 2, "L 5/89", WATER_FORMULA, 2, 250.0, 273.15, 18.01528) + pack_reals(ICE_2),
    pack_prefix("H2O(L)", 1, "L 5/89", WATER_FORMULA, 3, 273.15, 600.0, 18.01528) + pack_reals(WATER),
    pack_prefix("AL(cr)", 1, "J 6/82", [("AL", 1.0)], 1, 200.0, 933.61, 26.98154) + pack_reals(AL_CR),
]
REACTANTS = [  # record, then its coefficient record (None for a range-less entry)
    (pack_prefix("Air", 2, "Burcat", AIR_FORMULA, 0, 1000.0, 6000.0, 28.96518) + pack_reals([0.0]),
     pack_reals(AIR_1, AIR_2, ZERO)),
    # the second range starts at tg3 = 6000 and is dropped; no third range after END PRODUCTS
    (pack_prefix("O2", 2, "REF", [("O", 2.0)], 0, 6000.0, 15000.0, 31.9988) + pack_reals([0.0]),
     pack_reals(O2_1, ZERO, ZERO)),
    (pack_prefix("RP-1", 0, "P 1/90", [("C", 1.0), ("H", 1.94)], 1, 298.15, 0.0, 13.9759) + pack_reals([-24717.7]),
     None),
    (pack_prefix("N2H4(L)", 2, "Burcat", [("N", 2.0), ("H", 4.0)], 1, 200.0, 400.0, 32.04524) + pack_reals([0.0]),
     pack_reals(N2H4, ZERO, ZERO)),
    (pack_prefix("N2H4(L)", 2, "Burcat", [("N", 2.0), ("H", 4.0)], 2, 400.0, 800.0, 32.04524) + pack_reals([0.0]),
     pack_reals(N2H4, ZERO, ZERO)),
]


@pytest.fixture
def compiled(tmp_path):
    report, lib, scratch = compile_text(tmp_path, fixture_lines())
    return report, lib, scratch


def test_compiled_library_byte_for_byte(compiled):
    report, lib, scratch = compiled
    assert " FATAL ERROR IN DATASET (INPUT)" not in report
    expected_order = [54] + [319] * 5 + [175] * 4 + [111, 216, 111, 216, 111, 111, 216, 111, 216]
    assert [len(r) for r in lib] == expected_order
    assert lib[0] == pack_header([200.0, 1000.0, 6000.0, 20000.0], 5, 9, 14, "  9/09/04")
    assert py_vorel.cdata.thdate.tobytes() == b"  9/09/04 "

    for record, (prefix, sets, synthesized) in zip(lib[1:6], GASES):
        given = pack_reals(*sets)
        assert record[:103 + len(given)] == prefix + given
        if not synthesized:
            assert len(record) == 103 + len(given)
    assert lib[6:10] == CONDENSED
    expected = [r for pair in REACTANTS for r in pair if r is not None]
    assert lib[10:] == expected


def test_scratch_file_holds_every_entry_in_text_order(compiled):
    _, lib, scratch = compiled
    assert [len(r) for r in scratch] == [319] * 14
    heads = [(prefix_of(r)["name"], prefix_of(r)["phase"]) for r in scratch]
    assert heads == [("CO", 0), ("H2O(s)", 1), ("H2O(s)", 2), ("H2O(L)", 3), ("AL(cr)", 1), ("H2O", 0),
                     ("AL", 0), ("e-", 0), ("*CH3CH2CH2CH2CH", -1), ("Air", 0), ("O2", 0), ("RP-1", 1),
                     ("N2H4(L)", 1), ("N2H4(L)", 2)]
    # a condensed range is its library record followed by the two empty sets
    assert scratch[1] == CONDENSED[0] + pack_reals(ZERO, ZERO)
    assert scratch[11] == REACTANTS[2][0] + pack_reals(ZERO[1:], ZERO, ZERO)
    # the gaseous products are copied whole
    assert scratch[0] == lib[1] and scratch[8] == lib[5]


def test_listing_line_per_entry(tmp_path):
    report, _, _ = compile_text(tmp_path, fixture_lines())
    listed = listing(report)
    assert listed[0] == " CO               RUS79   -0.110535E+06  " + "Burcat RUS 79".ljust(65)
    assert listed[7] == " CH3CH2CH2CH2CH3  T12/99  -0.146760E+06  " + " 15 characters, data up to 20000 K".ljust(65)
    assert listed[10] == " RP-1             P 1/90  -0.247177E+05  " + "fuel at one temperature".ljust(65)
    assert [line[1:16].rstrip() for line in listed] == [
        "CO", "H2O(s)", "H2O(L)", "AL(cr)", "H2O", "AL", "e-", "CH3CH2CH2CH2CH3", "Air", "O2", "RP-1", "N2H4(L)"]

    # without a report the library is the same
    other = tmp_path / "quiet"
    other.mkdir()
    report, lib, _ = compile_text(other, fixture_lines(), make_out_files=0)
    assert report is None
    assert lib == records(tmp_path / "thermo.lib")


# ---- the synthesized third range ----------------------------------------------------------

def check_third_range(record, c_limit):
    sets = sets_of(record)
    t = prefix_of(record)["thigh"]
    third = sets[2]
    assert [third[k] for k in (0, 1, 4, 5, 6)] == [0.0] * 5
    assert cp(third, t) == pytest.approx(cp(sets[1], t), rel=1e-12)
    assert cp(third, 1.0e6) == pytest.approx(c_limit, abs=1e-9)
    assert h_over_r(third, t) == pytest.approx(h_over_r(sets[1], t), rel=1e-12, abs=1e-9)
    assert s_over_r(third, t) == pytest.approx(s_over_r(sets[1], t), rel=1e-12)


@pytest.mark.parametrize("position, c_limit", [
    (1, 4.5),    # CO: atom total 2.0
    (2, 7.25),   # H2O: 3.0 gives 3 x 3.0 - 1.75
    (3, 2.5),    # AL: 1
    (4, 2.5),    # e-: the first symbol is the electron, total 0
])
def test_synthesized_third_range_of_the_fixture(compiled, position, c_limit):
    _, lib, _ = compiled
    check_third_range(lib[position], c_limit)


GAS_LINES = entry("CO")


def one_gas(formula_field, name="CO"):
    lines = list(GAS_LINES)
    lines[0] = name.ljust(15) + lines[0][15:]
    lines[1] = lines[1][:10] + formula_field.ljust(40) + lines[1][50:]
    return [HEADER_LINE] + lines


@pytest.mark.parametrize("formula, name, c_limit", [
    ("H   1.90", "CO", 4.5),               # 1.90 is above 1.9 in single precision
    ("H   1.89", "CO", 2.5),
    ("H   2.09", "CO", 4.5),
    ("H   2.10", "CO", 3 * 2.1 - 1.75),    # above 2.1 in single precision
    ("C   1.00E   1.00O   1.00", "CO", 2.5),    # the count stops at the electron
    ("C   1.00    0.00O   2.00", "CO", 2.5),    # and at a blank symbol
    ("N   1.00", "Air", 4.5),                   # Air's own formula: 1.990954 atoms
])
def test_high_temperature_limit_from_atom_total(tmp_path, formula, name, c_limit):
    _, lib, _ = compile_text(tmp_path, one_gas(formula, name))
    assert len(lib) == 2
    check_third_range(lib[1], c_limit)


def test_gas_ranges_are_placed_by_number_and_dropped_above_their_range(tmp_path):
    lines = entry("CO")
    # the first range given from 1000 K starts at the top of range 1: dropped, set 1 stays zero
    lines[2] = "   1000.000   6000.000" + lines[2][22:]
    _, lib, _ = compile_text(tmp_path, [HEADER_LINE] + lines)
    sets = sets_of(lib[1])
    assert sets[0] == ZERO and sets[1] == CO_2
    check_third_range(lib[1], 4.5)


@pytest.mark.parametrize("thigh, name, phase", [
    ("  20000.000", "*CO", -1),
    ("  25000.000", "*CO", -1),
    ("  19999.990", "CO", 0),       # not above tg4 - 0.01
])
def test_star_for_data_that_reach_the_top_of_range_3(tmp_path, thigh, name, phase):
    lines = entry("CO")
    lines[1] = " 3" + lines[1][2:]
    lines += ["   6000.000" + thigh + lines[5][22:]] + lines[6:8]
    _, lib, _ = compile_text(tmp_path, [HEADER_LINE] + lines)
    p = prefix_of(lib[1])
    assert (p["name"], p["phase"]) == (name, phase)
    assert sets_of(lib[1])[2] == CO_2      # range 3 came from the text


# ---- where the library ends ---------------------------------------------------------------

GAS, COND, GAS2, RANGELESS = entry("CO"), entry("AL(cr)"), entry("H2O"), entry("RP-1")


@pytest.mark.parametrize("library, counts, names", [
    (GAS + COND + ["END PRODUCTS", "END"], (1, 2, 2), ["CO", "AL(cr)"]),
    (GAS + COND + ["END REACTANTS"], (1, 2, 2), ["CO", "AL(cr)"]),
    (GAS + ["END"], (1, 1, 1), ["CO"]),
    (GAS + COND + ["end products"] + GAS2 + RANGELESS + ["end"], (1, 2, 4), ["CO", "AL(cr)", "H2O", "RP-1"]),
    (GAS + ["ENDPRODUCTS"] + GAS2 + ["END"], (1, 1, 2), ["CO", "H2O"]),
    (GAS + entry("H2O", rename="End") + ["END"], (2, 2, 2), ["CO", "End"]),   # not a marker
    (GAS + entry("H2O", rename="eND") + ["END"], (2, 2, 2), ["CO", "eND"]),
])
def test_end_markers(tmp_path, library, counts, names):
    report, lib, _ = compile_text(tmp_path, [HEADER_LINE] + library, after=["outp cal"])
    g, p, n = struct.unpack_from("<3i", lib[0], 32)
    assert (g, p, n) == counts
    got = [prefix_of(r)["name"] for r in lib[1:] if len(r) != 216]
    assert got == names
    # the keyword reader goes on after the marker
    assert " outp cal" in report and " FATAL ERROR IN DATASET (INPUT)" not in report


def test_end_of_file_ends_the_library(tmp_path):
    _, lib, _ = compile_text(tmp_path, [HEADER_LINE] + GAS + COND + ["END PRODUCTS"] + GAS2)
    assert struct.unpack_from("<3i", lib[0], 32) == (1, 2, 3)
    assert [len(r) for r in lib] == [54, 319, 175, 111, 216]
    assert lib[4] == pack_reals(H2O_1, H2O_2, ZERO)


def test_rangeless_entry_among_the_products_ends_the_library(tmp_path):
    report, lib, _ = compile_text(tmp_path, [HEADER_LINE] + GAS + RANGELESS + GAS2 + ["END"])
    assert struct.unpack_from("<3i", lib[0], 32) == (1, 1, 1)
    assert [len(r) for r in lib] == [54, 319]
    assert [line[1:16].rstrip() for line in listing(report)] == ["CO", "RP-1"]
    # its range line is left to the keyword reader, which cannot read it
    assert " FATAL ERROR IN INPUT FORMAT (INFREE)" in report
    assert " FATAL ERROR IN DATASET (INPUT)" not in report


# ---- processing errors --------------------------------------------------------------------

def with_line(lines, k, new):
    lines = list(lines)
    lines[k] = new
    return lines


CO = entry("CO")
PENTANE = entry("CH3CH2CH2CH2CH3")
FOUR_RANGES = [" 4" + PENTANE[1][2:] if i == 1 else l for i, l in enumerate(PENTANE)] + PENTANE[8:11]


@pytest.mark.parametrize("library, near", [
    ([HEADER_LINE] + with_line(CO, 1, CO[1][:52] + "     28.O1040" + CO[1][65:]), "CO"),    # molecular weight
    ([HEADER_LINE] + with_line(CO, 3, CO[3][:64] + " 1.0x6814300D-06"), "CO"),               # a coefficient
    ([HEADER_LINE] + with_line(CO, 2, CO[2][:22] + "9" + CO[2][23:]), "CO"),                # n = 9 pairs
    ([HEADER_LINE] + entry("AL") + FOUR_RANGES, "*CH3CH2CH2CH2CH"),                          # a gas with 4 ranges
    ([HEADER_LINE] + CO[:5], "CO"),                                                         # file ends in an entry
    ([HEADER_LINE] + CO + ["O2"], "O2"),
    (["   200.000  1000.000  6000.0OO 20000.000  9/09/04"] + CO, ""),                       # the header
])
def test_processing_error_keeps_the_former_library(tmp_path, library, near):
    report = run_failing(tmp_path, library)
    message = " ERROR IN PROCESSING thermo.inp AT OR NEAR " + near.ljust(15) + " (UTHERM)"
    at = report.index(message)
    assert report[at - 1] == ""
    assert report[at + 1:] == ["", " FATAL ERROR IN DATASET (INPUT)"]
    assert (tmp_path / "thermo.lib").read_bytes() == OLD_LIBRARY


# ---- no library work ----------------------------------------------------------------------

def test_nothing_without_the_libraries(tmp_path):
    report = run_case(tmp_path, ["ther"] + fixture_lines(), read_data=0, buffered=False)
    assert not (tmp_path / "thermo.lib").exists()
    assert (tmp_path / "temp.dat").read_bytes() == b""
    # the text is left to the keyword reader
    assert " FATAL ERROR IN INPUT FORMAT (INFREE)" in report


@pytest.mark.parametrize("read_d", [0, 1])
def test_module_call_outside_a_run(tmp_path, monkeypatch, read_d):
    monkeypatch.chdir(tmp_path)
    before = py_vorel.cdata.thdate.tobytes()
    saved = int(py_vorel.kio_comm.read_d[()])
    py_vorel.kio_comm.read_d[()] = read_d
    try:
        assert py_vorel.utherm(readok=[]) is None
    finally:
        py_vorel.kio_comm.read_d[()] = saved
    assert py_vorel.cdata.thdate.tobytes() == before
    assert os.listdir(tmp_path) == []
