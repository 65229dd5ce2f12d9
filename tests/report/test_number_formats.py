"""The number formats of the report rows: varfmt's decimals pieces of cdata.fmt, and the
text of efmt's mantissa-and-exponent rows."""

import glob
import os
import re
import shutil
import subprocess

import numpy as np
import pytest

import py_vorel

FMT_START = [b"(1X ", b",A15", b",   "] + [b"F9. ", b"0,  "] * 12 + [b"F9. ", b"0   ", b")   "]


@pytest.fixture
def fmt():
    """cdata.fmt at its initial pieces, put back afterwards."""
    saved = py_vorel.cdata.fmt.copy()
    py_vorel.cdata.fmt[:] = FMT_START
    yield py_vorel.cdata.fmt
    py_vorel.cdata.fmt[:] = saved


def decimals(fmt, npt):
    return [fmt[2 + 2 * k].decode() for k in range(1, npt + 1)]


@pytest.mark.parametrize("values, expected", [
    ([0.5, 5, 50, 500, 50000, 5e6], "543210"),
    # Each boundary belongs to the range above it.
    ([1.0, 10.0, 100.0, 1e4, 1e6, 0.9999999, 9999.999, 999999.9], "43210521"),
    ([0.0, -0.5, -5.0, -5e6, 1e300, 1e-300], "554005"),
])
def test_varfmt_decimals_per_point(fmt, values, expected):
    py_vorel.indx.npt[()] = len(values)
    py_vorel.varfmt(np.array(values + [0.0] * (8 - len(values))))
    assert decimals(fmt, len(values)) == [d + ",  " for d in expected]


def test_varfmt_leaves_later_points_and_blanks_the_last_piece(fmt):
    fmt[6] = b"7,  "       # decimals of point 2, beyond the page of one point
    fmt[28] = b"3,  "      # the last decimals piece, as a 13-value row might leave it
    py_vorel.indx.npt[()] = 1
    py_vorel.varfmt(np.array([12.5] + [0.0] * 7))
    assert fmt[4] == b"3,  " and fmt[6] == b"7,  "
    assert fmt[28] == b"3   "
    assert list(fmt[[0, 1, 2, 3, 29]]) == [b"(1X ", b",A15", b",   ", b"F9. ", b")   "]


def test_efmt_outside_a_run_writes_nothing_and_keeps_the_row_layout(fmt, tmp_path):
    py_vorel.kio_comm.makeio[()] = 1
    py_vorel.indx.npt[()] = 3
    x = py_vorel.miscr.x.copy()
    py_vorel.efmt("9X, ", "CO2", np.array([1.0, 2.5e-3, 1e-12] + [0.0] * 47))
    assert list(py_vorel.cdata.fmt) == FMT_START
    assert np.array_equal(py_vorel.miscr.x, x)


def engine_build():
    """The engine's shared library, compiler and options from the build the module comes
    from: the module's own directory when it sits in its build directory, else the build
    directory that `pip install .` leaves in the source tree (None when there is neither)."""
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    candidates = [os.path.dirname(py_vorel.__file__)] + sorted(glob.glob(os.path.join(root, "build", "*")))
    for build in candidates:
        library = os.path.join(build, "libvorel_engine.so")
        cache = os.path.join(build, "CMakeCache.txt")
        if os.path.exists(library) and os.path.exists(cache):
            break
    else:
        return None
    with open(cache) as f:
        text = f.read()
    m = re.search(r"^CMAKE_CXX_COMPILER:\w+=(.+)$", text, re.M)
    compiler = m.group(1).strip() if m else shutil.which("c++")
    if not compiler:
        return None
    # -fPIC: the driver reaches the engine's state through the library's own copy (the
    # library binds its symbols to itself; a copy relocation would give the driver another)
    options = ["-std=c++20", "-O1", "-fPIC"]
    if re.search(r"^VOREL_SANITIZE:\w+=(ON|TRUE|1)$", text, re.M | re.I):
        options += ["-fsanitize=address,undefined", "-DVOREL_CHECK_BOUNDS"]
    return compiler, options, library


@pytest.fixture(scope="module")
def efmt_rows(tmp_path_factory):
    """Writes rows with efmt into a report file and returns its lines, through a small
    driver linked with the engine (efmt writes only to an open report)."""
    build = engine_build()
    if build is None:
        pytest.skip("the engine's library is not beside the module")
    compiler, options, library = build
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    work = tmp_path_factory.mktemp("efmt")
    driver = str(work / "efmt_driver")
    subprocess.run([compiler, *options, "-I", os.path.join(root, "engine"),
                    os.path.join(os.path.dirname(__file__), "efmt_driver.cpp"), library,
                    "-Wl,-rpath," + os.path.dirname(library), "-o", driver],
                   check=True, capture_output=True, timeout=300)
    cases = work / "cases.txt"
    cases.write_text("".join("%s|%s|%d|%s\n" % (fone, label, len(values), " ".join(repr(v) for v in values))
                             for fone, label, values, _ in EFMT_CASES))
    out = work / "efmt.out"
    subprocess.run([driver, str(cases), str(out)], check=True, timeout=60)
    return out.read_text().split("\n")[:-1]


# fone, label, values per point, the row as written.
EFMT_CASES = [
    ("13  ", "H2O", [2.5e-3, 1.0], " H2O             2.5000-3 1.0000 0"),
    ("13  ", "exact powers", [1e-3, 100.0, 10.0], " exact powers    1.0000-3 1.0000 2 1.0000 1"),
    # Zero is mantissa 0 and exponent 0.
    ("13  ", "zero", [0.0, 3.0], " zero            0.0000 0 3.0000 0"),
    # Just under 1 the exponent stays 0 down to log10 = -2.181e-6, then drops to -1.
    ("13  ", "under one", [0.9999995, 0.999995, 0.999994, 0.99999],
     " under one       1.0000 0 1.0000 0 9.9999-1 9.9999-1"),
    ("13  ", "below one", [0.5, 0.0123], " below one       5.0000-1 1.2300-2"),
    # An exponent beyond 9 in any column gives the whole line the wider form.
    ("13  ", "wide", [1.234e-12, 0.5], " wide            1.234-12 5.000 -1"),
    ("13  ", "wide up", [1.5e10, 2.0], " wide up         1.500 10 2.000  0"),
    ("13  ", "nine", [1.5e-9, 7.0], " nine            1.5000-9 7.0000 0"),
    ("13  ", "ten", [1.5e-10, 7.0], " ten             1.500-10 7.000  0"),
    # The power of ten is a single-precision one: 1.23455e-7 / 1e-7 (as a float) is
    # 1.23454998..., where the exact power would give 1.2346.
    ("13  ", "single power", [1.23455e-7, 6.78885e-7], " single power    1.2345-7 6.7888-7"),
    # "9X," leaves the first point's nine columns blank; "9x, " is not that selector.
    ("9X, ", "skip", [7.0, 2.5e-3, 1.0], " skip                    2.5000-3 1.0000 0"),
    ("9X,", "skip short", [7.0, 2.5e-3], " skip short              2.5000-3"),
    ("9x, ", "lower x", [7.0, 2.5e-3], " lower x         7.0000 0 2.5000-3"),
    # The skipped point takes no part in the choice of the form.
    ("9X, ", "skip wide", [1e-20, 0.5], " skip wide               5.0000-1"),
    ("9X, ", "skip only", [0.5], " skip only      "),
    # Values whose mantissa needs more than six columns print as asterisks.
    ("13  ", "too wide", [9.99999e-3, -2.5e-3, 0.25], " too wide        ******-3 ******-3 2.5000-1"),
    ("13  ", "eight points", [1e-1, 2e-2, 3e-3, 4e-4, 5e-5, 6e-6, 7e-7, 8e-8],
     " eight points    1.0000-1 2.0000-2 3.0000-3 4.0000-4 5.0000-5 6.0000-6 7.0000-7 8.0000-8"),
]


def test_efmt_rows(efmt_rows):
    assert efmt_rows == [expected for *_, expected in EFMT_CASES]
