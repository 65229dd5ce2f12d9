"""Fixed-column lines read through vorel._iotest.read_fixed.

kinds gives each target: "r" real, "i" integer, "aN" text of N bytes.
"""

import pytest
from hypothesis import given, settings, strategies as st

from vorel import _iotest as io


@pytest.mark.parametrize(
    "layout, line, expected",
    [
        # A number without a point takes the field's decimals, also before an exponent.
        ("(F10.3)", "      1000", 1.0),
        ("(F10.3)", "     12345", 12.345),
        ("(F10.3)", "     1000.", 1000.0),
        ("(F10.3)", "       1E3", 1.0),
        ("(E10.3)", "     15E-1", 0.0015),
        ("(F10.3)", "   -1234.5", -1234.5),
        ("(F10.3)", "       -.5", -0.5),
        ("(F10.3)", "        +5", 0.005),
        # E or D exponent, or a sign alone, in any real field
        ("(E10.3)", "    1.5D-3", 1.5e-3),
        ("(E10.3)", "    1.5d-3", 1.5e-3),
        ("(E10.3)", "     1.5-3", 1.5e-3),
        ("(E10.3)", "    1.5+03", 1500.0),
        ("(D10.2)", "      25D2", 25.0),
        ("(F10.2)", " 6.02e+23 ", 6.02e23),
        # leading and trailing blanks carry no meaning; a blank field is zero
        ("(F8.2)", "  1.5   ", 1.5),
        ("(F8.2)", "        ", 0.0),
        ("(F8.2)", "", 0.0),
        # the scale factor divides a value written without exponent
        ("(1PF8.2)", "   150.0", 15.0),
        ("(1PF8.2)", "   1.5E2", 150.0),
    ],
)
def test_real_field(layout, line, expected):
    assert io.read_fixed(layout, line, ["r"], [-9.0]) == (True, 0, "", [expected])


@pytest.mark.parametrize(
    "layout, line, expected",
    [
        ("(I6)", "  -42 ", -42),
        ("(I4)", "+7  ", 7),
        ("(I4)", "    ", 0),
        ("(I11)", "-2147483648", -2147483648),
        ("(F5.1)", " 12.7", 12),  # a real field into an integer keeps the whole part
        ("(F5.1)", "-12.7", -12),
    ],
)
def test_integer_field(layout, line, expected):
    assert io.read_fixed(layout, line, ["i"], [-9]) == (True, 0, "", [expected])


@pytest.mark.parametrize(
    "field",
    ["1.2.3", "  -  ", "    E", "  1 2", "1.5E ", "1E+  ", "  .  ", "1.5x ", " abc ", "1.-+3", "E5   ", "1,5  "],
)
def test_bad_real_field_is_reported(field):
    line = "  1.0" + field + "  3.0"
    ok, number, text, values = io.read_fixed("(3F5.1)", line, ["r", "r", "r"], [9.0, 9.0, 9.0])
    assert (ok, number, text) == (False, 2, field)
    assert values == [1.0, 9.0, 9.0]  # the failed field and those after it stay as they were


@pytest.mark.parametrize(
    "field, kind",
    [("  1.5", "i"), (" 1E3 ", "i"), ("   - ", "i"), ("1 2  ", "i"), ("  1.5", "r"), ("0x1F ", "i")],
)
def test_integer_field_takes_only_sign_and_digits(field, kind):
    assert io.read_fixed("(I5)", field, [kind])[:3] == (False, 1, field)


def test_integer_beyond_target_range_is_reported():
    assert io.read_fixed("(I12)", " 99999999999", ["i"], [5]) == (False, 1, " 99999999999", [5])


@pytest.mark.parametrize(
    "layout, line, kinds, expected",
    [
        # text fields keep their blanks; a short line reads as blank-padded
        ("(A6,I2)", " a b  12", ["a6", "i"], [" a b  ", 12]),
        ("(A8)", "ab", ["a8"], ["ab      "]),
        ("(A3)", "abc", ["a5"], ["abc  "]),
        ("(A6)", "abcdef", ["a4"], ["cdef"]),  # a wider field gives its rightmost characters
        ("(A,I2)", "abcd12", ["a4", "i"], ["abcd", 12]),  # A alone: the target's width
        ("(F5.1,F5.1,I3)", "  2.5", ["r", "r", "i"], [2.5, 0.0, 0]),
        ("(I2,3X,I2)", " 1abc 2", ["i", "i"], [1, 2]),
        ("(I2,'xyz',I2)", " 1abc 2", ["i", "i"], [1, 2]),
        ("(3F4.1)", " 1.0 2.0 3.0", ["r", "r", "r"], [1.0, 2.0, 3.0]),
        ("(2(I2,1X),A2)", " 1  2 ab", ["i", "i", "a2"], [1, 2, "ab"]),
        ("(I2)", " 1 2 3", ["i"], [1]),
        ("(I5,F5.0)", "    1  2.5 and more", ["r", "i"], [1.0, 2]),
        ("(L2,L3,L2)", " T.F. ", ["i", "i", "i"], [1, 0, 0]),
    ],
)
def test_line_into_targets(layout, line, kinds, expected):
    assert io.read_fixed(layout, line, kinds) == (True, 0, "", expected)


@pytest.mark.parametrize(
    "layout, line",
    [
        ("(I2)", " 1 2"),  # fewer fields than targets
        ("(I2/I2)", " 1 2"),  # a slash ends the line's record
    ],
)
def test_targets_without_field_are_left_unchanged(layout, line):
    assert io.read_fixed(layout, line, ["i", "r", "a3"], [0, 7.5, "xyz"]) == (True, 0, "", [1, 7.5, "xyz"])


def test_malformed_layout_is_reported_and_nothing_read():
    ok, number, text, values = io.read_fixed("(F5", "  1.0", ["r"], [3.0])
    assert (ok, number, values) == (False, 0, [3.0])
    assert text.startswith("layout error")


@settings(max_examples=400, deadline=None)
@given(
    st.text(alphabet="()IFEDAXL/',.0123456789 -+", max_size=25).map(lambda s: "(" + s + ")"),
    st.text(alphabet="0123456789 .+-EDabc\t", max_size=40),
    st.lists(st.sampled_from(["r", "i", "a0", "a1", "a7"]), max_size=5),
)
def test_any_layout_and_line_never_fail(layout, line, kinds):
    ok, number, text, values = io.read_fixed(layout, line, kinds)
    assert len(values) == len(kinds)
    assert ok or number >= 0
