"""Sequential binary record files through vorel._iotest.

Each record on disk: its byte length as a little-endian uint32, the bytes, the length again.
"""

import os
import struct

import pytest

from vorel import _iotest as io


def framed(body):
    return struct.pack("<I", len(body)) + body + struct.pack("<I", len(body))


BODIES = [b"", b"\x01", bytes(range(13)), os.urandom(1000), b"CO2     " * 3]


@pytest.fixture
def path(tmp_path):
    return str(tmp_path / "temp.dat")


@pytest.fixture
def opened():
    handles = []

    def open_(p, mode="update"):
        h = io.rf_open(p, mode)
        handles.append(h)
        return h

    yield open_
    for h in handles:
        try:
            io.rf_close(h)
        except ValueError:
            pass


def write_all(h, bodies):
    for b in bodies:
        assert io.rf_write(h, b) is True


def read_all(h):
    out = []
    while True:
        status, _, body = io.rf_read(h)
        if status != "ok":
            return out, status
        out.append(body)


def test_records_round_trip_with_little_endian_framing(path, opened):
    h = opened(path, "replace")
    write_all(h, BODIES)
    io.rf_close(h)
    with open(path, "rb") as f:
        assert f.read() == b"".join(framed(b) for b in BODIES)

    h = opened(path)
    assert read_all(h) == (BODIES, "end_of_file")
    assert io.rf_read(h) == ("end_of_file", "END OF FILE", None)
    io.rf_rewind(h)
    assert read_all(h) == (BODIES, "end_of_file")


def test_writer_and_reader_pack_little_endian_fields():
    data = io.rec_pack([("i", -5), ("r", 1.5), ("a", "CO2", 6), ("a", "toolongtext", 4), ("i", 2**31 - 1)])
    assert data == struct.pack("<id", -5, 1.5) + b"CO2   " + b"tool" + struct.pack("<i", 2**31 - 1)
    assert io.rec_unpack(data, ["i", "r", "a6", "a4", "i"]) == (True, [-5, 1.5, "CO2   ", "tool", 2**31 - 1], 0)


def test_reader_past_the_end_fails_with_zero_and_blanks():
    data = struct.pack("<i", 7) + b"ab"
    assert io.rec_unpack(data, ["i", "r", "a2"]) == (False, [7, 0.0, "  "], 0)
    assert io.rec_unpack(data, ["i", "a3", "i"]) == (False, [7, "   ", 0], 0)


def test_write_after_rewind_makes_the_last_record(path, opened):
    h = opened(path, "replace")
    write_all(h, [b"r%d" % i for i in range(5)])
    io.rf_rewind(h)
    write_all(h, [b"new1", b"new2"])
    io.rf_rewind(h)
    assert read_all(h) == ([b"new1", b"new2"], "end_of_file")
    assert os.path.getsize(path) == 2 * 12


def test_write_after_reading_some_records_ends_the_file_there(path, opened):
    h = opened(path, "replace")
    write_all(h, [b"r%d" % i for i in range(5)])
    io.rf_rewind(h)
    assert io.rf_read(h)[2] == b"r0"
    assert io.rf_read(h)[2] == b"r1"
    write_all(h, [b"tail"])
    assert io.rf_read(h)[0] == "end_of_file"  # nothing is left after the record written last
    io.rf_close(h)
    h = opened(path)
    assert read_all(h) == ([b"r0", b"r1", b"tail"], "end_of_file")


def test_close_after_write_ends_the_file(path, opened):
    h = opened(path, "replace")
    write_all(h, [b"a" * 10] * 4)
    io.rf_rewind(h)
    write_all(h, [b"b"])
    io.rf_close(h)
    with open(path, "rb") as f:
        assert f.read() == framed(b"b")


def test_open_modes(path, opened, tmp_path):
    h = opened(path, "replace")
    write_all(h, [b"one", b"two"])
    io.rf_close(h)
    h = opened(path, "update")  # keeps what is there
    assert read_all(h) == ([b"one", b"two"], "end_of_file")
    io.rf_close(h)
    h = opened(path, "replace")  # empties
    assert io.rf_read(h)[0] == "end_of_file"
    io.rf_close(h)
    fresh = str(tmp_path / "fresh.dat")
    h = opened(fresh, "update")  # creates
    write_all(h, [b"x"])
    io.rf_close(h)
    assert open(fresh, "rb").read() == framed(b"x")
    with pytest.raises(OSError):
        io.rf_open(str(tmp_path / "no" / "such.dat"), "update")


GOOD = framed(b"12345678")


@pytest.mark.parametrize(
    "tail, status, description",
    [
        (b"\x05\x00", "truncated", "TRUNCATED RECORD"),  # ends inside the leading length word
        (struct.pack("<I", 10) + b"abcd", "truncated", "TRUNCATED RECORD"),  # inside the body
        (struct.pack("<I", 10) + b"0123456789" + b"\x0a\x00", "truncated", "TRUNCATED RECORD"),  # inside the trailing word
        (struct.pack("<I", 4) + b"abcd" + struct.pack("<I", 5), "bad_length", "RECORD LENGTH MISMATCH"),
        (struct.pack("<I", 0xFFFFFFF0) + b"abcd" * 4, "truncated", "TRUNCATED RECORD"),  # garbage length word
    ],
)
def test_damaged_record_is_reported_and_position_kept(path, opened, tail, status, description):
    with open(path, "wb") as f:
        f.write(GOOD + tail)
    h = opened(path)
    assert io.rf_read(h) == ("ok", "OK", b"12345678")
    for _ in range(2):  # the position stays before the damaged record
        assert io.rf_read(h) == (status, description, None)
        assert io.rf_read_exact(h, 4, 0xAA) == (status, description, b"\xaa" * 4)
    io.rf_rewind(h)
    assert io.rf_read_exact(h, 8) == ("ok", "OK", b"12345678")


def test_read_exact_with_wrong_size_leaves_buffer_and_position(path, opened):
    with open(path, "wb") as f:
        f.write(framed(b"A" * 8) + framed(b"B" * 16))
    h = opened(path)
    assert io.rf_read_exact(h, 16, 0x55) == ("bad_length", "RECORD LENGTH MISMATCH", b"\x55" * 16)
    assert io.rf_read_exact(h, 0, 0x55) == ("bad_length", "RECORD LENGTH MISMATCH", b"")
    assert io.rf_read_exact(h, 8) == ("ok", "OK", b"A" * 8)
    assert io.rf_read_exact(h, 4, 0x55) == ("bad_length", "RECORD LENGTH MISMATCH", b"\x55" * 4)
    assert io.rf_read_exact(h, 16) == ("ok", "OK", b"B" * 16)
    assert io.rf_read_exact(h, 16, 0x55) == ("end_of_file", "END OF FILE", b"\x55" * 16)


def test_record_longer_than_max_length_is_refused_and_kept(path, opened):
    with open(path, "wb") as f:
        f.write(framed(b"x" * 100))
    h = opened(path)
    assert io.rf_read(h, 50) == ("bad_length", "RECORD LENGTH MISMATCH", None)
    assert io.rf_read(h, 100) == ("ok", "OK", b"x" * 100)
