"""The transport library compiler and the transport species of a case: the text compiled
into "trans.lib" byte by byte, processing errors that leave the former library in place,
damaged libraries reported, and the listing of the species and pairs chosen."""

import os
import struct

import pytest

from support import run_case
from support import report as rs

BLANK_LIB = None


def library_bytes(entries):
    """The expected "trans.lib": record 1 the count, then per entry the two 16-byte names
    and the 36 reals (i fastest, then range, then property), each record framed by its
    length before and after."""
    def record(body):
        return struct.pack("<I", len(body)) + body + struct.pack("<I", len(body))
    out = record(struct.pack("<i", len(entries)))
    for first, second, block in entries:
        out += record(first.ljust(16).encode() + second.ljust(16).encode() + struct.pack("<36d", *block))
    return out


def block(vis=(), con=()):
    """36 numbers from up to three (tlow, thigh, a, b, c, d) ranges per property."""
    b = [0.0] * 36
    for p, ranges in enumerate((vis, con)):
        for r, values in enumerate(ranges):
            b[36 // 2 * p + 6 * r:36 // 2 * p + 6 * r + 6] = values
    return b


def line(kind, lo, hi, *c):
    return f" {kind}{lo:9.2f}{hi:9.2f}" + "".join(f"{v:15.8E}" for v in c)


V1 = (200.0, 1000.0, 0.62, -28.3, -304.8, 2.06)
V2 = (1000.0, 5000.0, 0.64, -6.75, 1.5e3, 1.9)
V3 = (5000.0, 15000.0, 0.66, 12.5, -2.5e6, 1.7)
C1 = (200.0, 1000.0, 0.65, 37.6, -6264.3, 2.48)
C2 = (1000.0, 5000.0, 0.80, 1.2e2, -3.1e4, 1.1)

TEXT = ([f"{'O':16s}{'':16s}  V2C2", line("C", *C1), line("C", *C2), line("V", *V1), line("V", *V2),
         f"{'N2':16s}{'':16s}  V3C0", line("V", *V1), line("V", *V2), line("V", *V3),
         f"{'O':16s}{'N2':16s}  V1C0", line("V", *V1)])
EXPECTED = [("O", "", block((V1, V2), (C1, C2))), ("N2", "", block((V1, V2, V3))), ("O", "N2", block((V1,)))]


def compile_text(directory, text, old=b""):
    (directory / "trans.lib").write_bytes(old)
    rs.lib.write_standard(str(directory / "thermo.lib"))
    return run_case(directory, ["tran"] + text, read_data=1, buffered=False)


@pytest.mark.parametrize("marker", ["end", "LAST"])
def test_text_compiles_byte_for_byte(tmp_path, marker):
    # Conductivity lines first still land in ranges 1 and 2 of the conductivity; counts
    # 3 and 0 leave the conductivity block zero.
    compile_text(tmp_path, TEXT + [marker])
    assert (tmp_path / "trans.lib").read_bytes() == library_bytes(EXPECTED)


def test_a_text_of_only_the_marker_holds_the_count_zero(tmp_path):
    compile_text(tmp_path, ["end"], old=library_bytes(EXPECTED))
    assert (tmp_path / "trans.lib").read_bytes() == library_bytes([])


H2O2 = ["prob tp p,bar=1 t,k=3000", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
        "outp siunit transport", "end"]


@pytest.mark.parametrize("text, names, why", [
    ([f"{'O':16s}{'':16s}  V4C0"] + [line("V", *V1)] * 4 + ["end"], "O", None),       # a count above 3
    ([f"{'O':16s}{'N2':16s}  V1C3"] + [line("V", *V1)] * 4 + ["end"], "O N2", None),  # a fourth viscosity line
    ([f"{'O':16s}{'':16s}  V1C0", " V   200.00  1000.00 0.62E+00 x.5E+01", "end"], "O", None),  # unreadable number
    ([f"{'O':16s}{'':16s}  V1C0", line("V", *V1)[:-15] + "1.0000000E+999".rjust(15),
      "end"], "O", None),                                                               # beyond a double
    ([f"{'O':16s}{'':16s}  VxC0", "end"], "O", None),                                  # unreadable count
    (TEXT, "O N2", " THE INPUT ENDS BEFORE THE end MARKER: trans.lib IS LEFT AS IT WAS"),  # no end marker
    ([f"{'O':16s}{'':16s}  V2C0", line("V", *V1)], "O",
     " THE INPUT ENDS BEFORE THE end MARKER: trans.lib IS LEFT AS IT WAS"),            # cut inside an entry
    # the case's own lines after a text without its marker: no entries, and the library stays
    (TEXT + H2O2, "O N2", " NO end MARKER BEFORE THE prob DATASET: trans.lib IS LEFT AS IT WAS"),
    (TEXT[:1] + [line("C", *C1), line("C", *C2), line("V", *V1)] + H2O2, "O",
     " NO end MARKER BEFORE THE prob DATASET: trans.lib IS LEFT AS IT WAS"),          # ... inside an entry
    # ranges no fit can be used on, named with the entry
    ([f"{'O':16s}{'N2':16s}  V1C1", line("V", *V1), line("C", 1000.0, 200.0, *C1[2:]), "end"], "O N2",
     " CONDUCTIVITY RANGE 1 FROM  1.0000E+03 TO  2.0000E+02 K: THE RANGE RUNS BACKWARDS"),
    ([f"{'O':16s}{'':16s}  V2C0", line("V", *V1), line("V", -1000.0, 5000.0, *V2[2:]), "end"], "O",
     " VISCOSITY RANGE 2 FROM -1.0000E+03 TO  5.0000E+03 K: A NEGATIVE TEMPERATURE"),
])
def test_processing_errors_keep_the_former_library(tmp_path, text, names, why):
    old = library_bytes(EXPECTED[:1])
    report = compile_text(tmp_path, text, old=old)
    at = report.index(" ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)")
    assert report[at - 1] == "" and report[at + 1].split() == names.split()
    if why:
        assert report[at + 2] == why
    assert any("FATAL ERROR" in l for l in report[at:])
    assert (tmp_path / "trans.lib").read_bytes() == old


def listing(report):
    start = report.index(" SPECIES WITH TRANSPORT PROPERTIES")
    end = next(k for k in range(start, len(report)) if report[k].startswith(" O/F ="))
    return report[start:end]


def test_selection_lists_the_case_species_and_its_pairs(tmp_path):
    # The case's gases are H, H2, O, O2, OH, H2O. A library name *H2O does not stand for
    # H2O (only a library N stands for a selected *N); N2 and CH4 are not in the case;
    # a pair with N2 is skipped. Eight kept names print in groups of six: 4, 2, then 2.
    names = ["O", "H2", "H", "OH", "O2", "H2O", "*H2O", "N2", "H", "CH4", "O"]
    kept = ["O", "H2", "H", "OH", "O2", "H2O", "H", "O"]
    text = []
    for n in names:
        text += [f"{n:16s}{'':16s}  V1C0", line("V", *V1)]
    text += [f"{'H2':16s}{'O2':16s}  V1C0", line("V", *V1), f"{'H2':16s}{'N2':16s}  V1C0", line("V", *V1), "end"]
    report = compile_text(tmp_path, text + H2O2)
    got = listing(report)

    def names_line(group):
        return "".join("  " + n.ljust(16) for n in group)
    assert got == [" SPECIES WITH TRANSPORT PROPERTIES", "", "        PURE SPECIES", "",
                   names_line(kept[:4]), names_line(kept[4:6]), names_line(kept[6:]),
                   "", "     BINARY INTERACTIONS", "", "     " + "H2".ljust(16) + "O2".ljust(16), "", ""]


def test_more_pairs_than_the_list_holds(tmp_path):
    # The 15 pairs of the case's six gases, three times over: 40 listed, 5 counted.
    gases = ["H", "H2", "O", "O2", "OH", "H2O"]
    pairs = [(a, b) for i, a in enumerate(gases) for b in gases[i + 1:]] * 3
    text = []
    for a, b in pairs:
        text += [f"{a:16s}{b:16s}  V1C0", line("V", *V1)]
    report = compile_text(tmp_path, text + ["end"] + H2O2)
    got = listing(report)
    listed = got[got.index("     BINARY INTERACTIONS") + 2:]
    assert listed[:40] == ["     " + a.ljust(16) + b.ljust(16) for a, b in pairs[:40]]
    assert "     AND    5 MORE BINARY INTERACTIONS, NOT LISTED (READTR)" in got


@pytest.mark.parametrize("cut, what", [(-10, "TRUNCATED RECORD"), (4 + 4 + 4 + 4 + 100, "TRUNCATED RECORD")])
def test_a_damaged_library_is_reported_not_read(tmp_path, cut, what):
    whole = library_bytes([("H2", "", block((V1,))), ("O2", "", block((V1,)))])
    rs.lib.write_standard(str(tmp_path / "thermo.lib"))
    (tmp_path / "trans.lib").write_bytes(whole[:cut])
    report = run_case(tmp_path, H2O2, read_data=1)
    assert any(l.startswith(" ERROR READING") and "trans.lib" in l and what in l and "(READTR)" in l for l in report)
    # the properties still come out, from what was read and from estimates
    assert any(l.startswith(" VISC,MILLIPOISE") for l in report)


def test_without_the_libraries_the_text_is_checked_and_nothing_written(tmp_path):
    # read_data = 0: the driver opens no library; the text is still read through its
    # marker (the datasets after it are read as such) and its errors are still reported.
    report = run_case(tmp_path, ["tran"] + TEXT + ["end", "outp siunit"], read_data=0, buffered=False)
    assert not (tmp_path / "trans.lib").exists()
    assert not any("ERROR" in l for l in report) and " outp siunit" in report
    report = run_case(tmp_path, ["tran"] + TEXT, read_data=0, buffered=False)
    assert " ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)" in report
