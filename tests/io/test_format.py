"""Layouts written through vorel._iotest.format.

Every expected line below is worked out by hand from the rules of formatted output:
right-justified fields, round-to-nearest on the exact binary value (ties to even, as
the C library does), asterisks for a value that does not fit.
"""

import pytest
from hypothesis import given, settings, strategies as st

from vorel import _iotest as io

INF = float("inf")
NAN = float("nan")


def fmt(layout, *items):
    return io.format(layout, list(items))


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        # integers
        ("(I5)", [42], "   42"),
        ("(I5)", [-42], "  -42"),
        ("(I3)", [1234], "***"),
        ("(I3)", [-100], "***"),
        ("(I4.3)", [5], " 005"),
        ("(I4.3)", [-5], "-005"),
        ("(I3.0)", [0], "   "),
        ("(I0)", [-17], "-17"),
        # fixed point
        ("(F8.3)", [3.14159], "   3.142"),
        ("(F6.3)", [0.5], " 0.500"),
        ("(F4.3)", [0.5], ".500"),
        ("(F5.3)", [-0.5], "-.500"),
        ("(F6.2)", [-0.001], " -0.00"),
        ("(F5.2)", [9.999], "10.00"),
        ("(F4.2)", [9.999], "****"),
        ("(F5.1)", [123.45], "123.5"),  # 123.45 is stored a little above the half
        ("(F6.0)", [2.5], "    2."),  # an exact half goes to the even digit
        ("(2F4.1)", [0.35, 0.45], " 0.3 0.5"),  # stored just below / just above the half
        ("(F4.1)", [0.25], " 0.2"),
        # exponent forms
        ("(E12.4)", [1234.56], "  0.1235E+04"),
        ("(E12.4)", [-1234.56], " -0.1235E+04"),
        ("(E10.4)", [-1234.56], "-.1235E+04"),  # no room for the optional zero
        ("(E9.4)", [-1234.56], "*********"),
        ("(E12.4)", [0.0], "  0.0000E+00"),
        ("(E10.3)", [9.9996], " 0.100E+02"),  # rounding carries into the exponent
        ("(E12.4E3)", [1234.56], " 0.1235E+004"),
        ("(D12.4)", [1234.56], "  0.1235D+04"),
        ("(E12.4)", [1.234e-150], "  0.1234-149"),  # three exponent digits drop the letter
        ("(D12.4)", [5.0e120], "  0.5000+121"),
        # scale factor
        ("(1PE12.4)", [1234.5], "  1.2345E+03"),
        ("(1PE12.4)", [0.0], "  0.0000E+00"),
        ("(1PD12.4)", [-0.000123456], " -1.2346D-04"),
        ("(1PE12.4)", [6.02e200], "  6.0200+200"),
        ("(2PE12.4)", [1234.5], "  12.345E+02"),
        ("(-1PE12.4)", [1234.5], "  0.0123E+05"),
        ("(1PF8.3)", [1.5], "  15.000"),
        ("(-1PF8.3)", [12.3456], "   1.235"),
        ("(-3PF8.1)", [98765.0], "    98.8"),  # rounds at the hundreds of the value
        ("(-3PF6.0,-3PF6.0)", [600.0, 400.0], "    1.    0."),
        ("(1P,E12.4,F8.3,0P,F8.3)", [1234.5, 1.5, 1.5], "  1.2345E+03  15.000   1.500"),
        ("(1PE12.4)", [1.0e-300], "  1.0000-300"),
        # text and flags
        ("(A5)", ["abcdefgh"], "abcde"),
        ("(A6)", ["abc"], "   abc"),
        ("(A,A)", ["ab", " c "], "ab c "),
        ("(L1,L3)", [True, False], "T  F"),
        # literals, Hollerith, blanks
        ("('It''s',I2)", [5], "It's 5"),
        ("(1H ,I3)", [7], "   7"),
        ("(5HA, BC,I1)", [3], "A, BC3"),
        ("(I2,3X,I2)", [1, 2], " 1    2"),
        ("(1X ,A15,   F9. 4,  F9. 3   )   ", ["H2O", 1.5, 2.25], "             H2O   1.5000    2.250"),
        ("(i3,2x,f5.1, 1pe10.2)", [7, 2.5, 2.5], "  7    2.5  2.50E+00"),
        # groups and repeat counts
        ("(3F5.1)", [1.0, 2.0, 3.0], "  1.0  2.0  3.0"),
        ("(2(I2,'|'))", [1, 2], " 1| 2|"),
        ("(2(I1,2(A1)))", [1, "a", "b", 2, "c", "d"], "1ab2cd"),
        ("(I1,2I2,1PE9.2)", [1, 2, 3, 4.0], "1 2 3 4.00E+00"),
    ],
)
def test_single_line(layout, items, expected):
    assert io.format(layout, items) == [expected]


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        ("(F3.0)", [NAN], "NaN"),
        ("(F2.0)", [NAN], "**"),
        ("(E10.3)", [NAN], "       NaN"),
        ("(F8.2)", [INF], "Infinity"),
        ("(F7.2)", [INF], "    Inf"),
        ("(F3.0)", [INF], "Inf"),
        ("(F9.2)", [-INF], "-Infinity"),
        ("(F8.2)", [-INF], "    -Inf"),
        ("(F3.1)", [-INF], "***"),
        ("(1PE12.4)", [-INF], "   -Infinity"),
        ("(I5)", [NAN], "*****"),
        ("(I5)", [INF], "*****"),
    ],
)
def test_not_a_number_and_infinities(layout, items, expected):
    assert io.format(layout, items) == [expected]


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        ("(F6.2)", [3], "  3.00"),  # integer to a real field
        ("(1PE10.2)", [-250], " -2.50E+02"),
        ("(I4)", [-3.9], "  -3"),  # reals are truncated toward zero
        ("(I4)", [1e30], "****"),
        ("(A,A4)", ["x", 12], "x  12"),  # numbers for A are written as their text
        ("(A)", [0.1], "0.1"),
        ("(A1)", [True], "T"),
        ("(F6.2)", [" 1.5 "], "  1.50"),  # a text holding a number
        ("(I3)", ["abc"], "***"),  # a text holding none
        ("(L2)", [0], " F"),
        ("(L2)", [2.5], " T"),
    ],
)
def test_item_converted_to_field_kind(layout, items, expected):
    assert io.format(layout, items) == [expected]


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        # n slashes end n lines; the final line ends at the closing parenthesis.
        ("(/' O/F = ',F10.6)", [2.0], ["", " O/F =   2.000000"]),
        ("(/' X')", [], ["", " X"]),
        ("(' X'/)", [], [" X", ""]),
        ("(////)", [], ["", "", "", "", ""]),
        ("()", [], [""]),
        ("(I2/I2)", [1, 2], [" 1", " 2"]),
        ("(I1,2/I1)", [1, 2], ["1", "", "2"]),
        ("(I1/,I1,'/')", [1, 2], ["1", "2/"]),
    ],
)
def test_slashes_end_lines(layout, items, expected):
    assert io.format(layout, items) == expected


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        # Output stops at the first field without an item; what comes before it is written.
        ("(' A',I5,' B')", [], [" A"]),
        ("(I2,' and',I2,' end')", [1], [" 1 and"]),
        ("(' T=',F6.1,' K')", [300.0], [" T= 300.0 K"]),
        ("(I5)", [], [""]),
        ("(I2/' next',I2)", [1], [" 1", " next"]),
        # X only moves the position: blanks appear when something follows them.
        ("(I2,3X)", [1], [" 1"]),
        ("(1X,I2,1X,I2)", [1], ["  1"]),
        ("(I2,3X,' ')", [1], [" 1    "]),
    ],
)
def test_output_stops_at_first_field_without_item(layout, items, expected):
    assert io.format(layout, items) == expected


@pytest.mark.parametrize(
    "layout, items, expected",
    [
        ("(I3)", [1, 2, 3], ["  1", "  2", "  3"]),
        ("(2I3)", [1, 2, 3], ["  1  2", "  3"]),
        # The layout is reused from its last top-level group, with the group's count,
        # and goes on with whatever follows that group.
        ("(I2,2(I3))", [1, 2, 3, 4, 5, 6], [" 1  2  3", "  4  5", "  6"]),
        ("(A2,2(I2),' |')", ["ab", 1, 2, 3, 4, 5], ["ab 1 2 |", " 3 4 |", " 5"]),
        ("(I1,(I1,(I2)),I1)", [1, 2, 3, 4, 5, 6, 7], ["12 34", "5 67"]),
        # The scale factor stays in force on reuse.
        ("(1PE11.3,(E11.3))", [1.0, 2.0, 3.0], ["  1.000E+00  2.000E+00", "  3.000E+00"]),
        (
            "(I4,I5,5F12.3,/(12X,5F12.3))",
            [1, 2] + [float(v) for v in range(12)],
            [
                "   1    2       0.000       1.000       2.000       3.000       4.000",
                "                   5.000       6.000       7.000       8.000       9.000",
                "                  10.000      11.000",
            ],
        ),
    ],
)
def test_reuse_when_items_outrun_the_layout(layout, items, expected):
    assert io.format(layout, items) == expected


@pytest.mark.parametrize(
    "layout",
    [
        "",
        "I5",
        "(I5",
        "(I5))",
        "(I5) x",
        "(F8)",
        "(F8.)",
        "(E12)",
        "(I)",
        "(Q5)",
        "('abc)",
        "(5H ab)",
        "(0X)",
        "(0I5)",
        "(-2I5)",
        "(E0.3)",
        "(A0)",
        "(P,F5.1)",
        "(99999999I5)",
        "(" * 40 + "I1" + ")" * 40,
        "(30000(30000(30000X)))",
    ],
)
def test_malformed_layout_writes_one_error_line(layout):
    lines = io.format(layout, [1, 2.0, "x"])
    assert len(lines) == 1 and lines[0].startswith("(layout error: ") and lines[0].endswith(")")


def test_items_left_for_a_layout_without_fields_are_reported():
    lines = io.format("('x',(' y'))", [1])
    assert lines[0] == "x y"
    assert lines[-1].startswith("(layout error: ")


ALPHABET = "()IiFEDALXHP/',.0123456789 -+"


@settings(max_examples=400, deadline=None)
@given(
    st.text(alphabet=ALPHABET, max_size=30).map(lambda s: "(" + s),
    st.lists(st.one_of(st.integers(-10**12, 10**12), st.floats(), st.text(max_size=5), st.booleans()), max_size=6),
)
def test_any_layout_gives_lines_and_never_fails(layout, items):
    lines = io.format(layout, items)
    assert isinstance(lines, list) and lines and all(isinstance(s, str) for s in lines)


def test_cached_layouts_write_what_a_fresh_parse_writes():
    # More distinct layouts than the cache holds, built at run time as the reports build
    # theirs, each written twice (once from the cache); then the first ones again, after
    # the cache has started afresh. A malformed one gives its error from the cache too.
    layouts = [f"(1X,'N{i}',I{2 + i % 7},F{9 + i % 5}.{i % 4},1P,E12.{1 + i % 5})" for i in range(2100)]
    layouts += ["(F8.)", "('abc)"]
    items = [17, -3.25, 6.02e23]
    try:
        io.use_layout_cache(False)
        fresh = [io.format(layout, items) for layout in layouts]
        io.use_layout_cache(True)
        cached = [io.format(layout, items) for layout in layouts]
        again = [io.format(layout, items) for layout in layouts]
    finally:
        io.use_layout_cache(True)
    assert cached == fresh and again == fresh
    # I7, F9.1 (the tie -3.25 goes to the even -3.2), 1PE12.1
    assert fresh[5] == [" N5" + "     17" + "     -3.2" + "     6.0E+23"]
    assert fresh[-1][0].startswith("(layout error: ")
