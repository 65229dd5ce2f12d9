"""Damaged transport libraries and texts: seeded corruptions of a good "trans.lib" and of
a good transport text, each run through a transport case in this process. The case must
end with its report, a damaged part must be reported, the transport table (when there is
one) must hold numbers only, and a normal case must still give its normal result."""

import math
import os
import random
import struct

import pytest

from support import run_case
from support import report as rs
from test_bad_inputs import assert_normal_case

CASE = ["prob tp p,bar=1 t,k=3000 o/f=8", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
        "outp siunit transport", "end"]


@pytest.fixture(scope="module")
def good_library(tmp_path_factory):
    d = tmp_path_factory.mktemp("good")
    rs.write_bundled_transport(d)
    return (d / "trans.lib").read_bytes()


def table_numbers_only(report):
    if " TRANSPORT PROPERTIES (GASES ONLY)" not in report:
        return
    at = report.index(" TRANSPORT PROPERTIES (GASES ONLY)")
    rows = [l for l in report[at + 3:report.index(" MOLE FRACTIONS")]
            if l[1:16].rstrip() in ("VISC,MILLIPOISE", "Cp, KJ/(KG)(K)", "CONDUCTIVITY", "PRANDTL NUMBER")]
    assert len(rows) == 7
    for line in rows:
        for field in line[16:].split():
            assert math.isfinite(float(field)), line


def corrupt(data, rng):
    data = bytearray(data)
    kind = rng.randrange(4)
    if kind == 0:       # cut anywhere
        return bytes(data[:rng.randrange(len(data))])
    if kind == 1:       # a length word or the count
        at = rng.choice([0, 4, 8, 12 + 328 * rng.randrange(40)])
        data[at:at + 4] = struct.pack("<I", rng.randrange(2 ** 32))
        return bytes(data)
    if kind == 2:       # bytes of names and numbers
        for _ in range(rng.randrange(1, 20)):
            data[rng.randrange(len(data))] = rng.randrange(256)
        return bytes(data)
    at = 16 + 4 + 32 + 8 * rng.randrange(36)  # a number of the first entry: NaN, infinity, huge
    data[at:at + 8] = struct.pack("<d", rng.choice([math.nan, math.inf, -math.inf, 1e300, -1e300]))
    return bytes(data)


@pytest.mark.parametrize("seed", range(40))
def test_a_corrupted_library_is_reported_or_read_whole(tmp_path, good_library, seed):
    rng = random.Random(seed)
    bad = corrupt(good_library, rng)
    rs.lib.write_standard(str(tmp_path / "thermo.lib"))
    (tmp_path / "trans.lib").write_bytes(bad)
    report = run_case(tmp_path, CASE, read_data=1)
    assert report is not None and any(l.startswith(" MOLE FRACTIONS") for l in report)
    table_numbers_only(report)
    if len(bad) < len(good_library):
        assert any(l.startswith(" ERROR READING") and "(READTR)" in l for l in report)
    assert_normal_case(tmp_path)


@pytest.mark.parametrize("seed", range(20))
def test_a_corrupted_text_is_a_processing_error_or_compiles(tmp_path, seed):
    rng = random.Random(1000 + seed)
    with open(rs.BUNDLED_TRANSPORT) as f:
        lines = f.read().split("\n")[:200] + ["end"]
    for _ in range(rng.randrange(1, 6)):
        k = rng.randrange(len(lines))
        line = list(lines[k].ljust(80))
        for _ in range(rng.randrange(1, 4)):
            line[rng.randrange(80)] = chr(rng.randrange(32, 127))
        lines[k] = "".join(line).rstrip()
    old = b"\x04\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00"
    (tmp_path / "trans.lib").write_bytes(old)
    rs.lib.write_standard(str(tmp_path / "thermo.lib"))
    report = run_case(tmp_path, ["tran"] + lines + CASE, read_data=1, buffered=False)
    assert report is not None
    failed = " ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)" in report
    if failed:
        assert (tmp_path / "trans.lib").read_bytes() == old
    else:
        table_numbers_only(report)
    assert_normal_case(tmp_path)
