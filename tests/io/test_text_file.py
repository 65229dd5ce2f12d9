"""Sequential text files through vorel._iotest."""

import pytest

from vorel import _iotest as io


@pytest.fixture
def text(tmp_path):
    def make(content):
        p = tmp_path / "case.inp"
        p.write_bytes(content)
        return io.tf_open(str(p), "r")

    return make


def read_all(h):
    lines = []
    while (line := io.tf_read_line(h)) is not None:
        lines.append(line)
    return lines


def test_lines_lose_their_line_end_and_a_last_line_without_one_counts(text):
    h = text(b"one\r\ntwo\n\n  x\x00y \nlast")
    assert read_all(h) == [b"one", b"two", b"", b"  x\x00y ", b"last"]
    assert io.tf_read_line(h) is None
    io.tf_rewind(h)
    assert io.tf_read_line(h) == b"one"
    io.tf_close(h)


def test_long_line_is_read_whole(text):
    long_line = bytes(ord("a") + i % 26 for i in range(200_000))
    h = text(long_line + b"\nnext\n")
    assert read_all(h) == [long_line, b"next"]
    io.tf_close(h)


@pytest.mark.parametrize("content", [b"one\ntwo\nthree\n", b"one\r\ntwo\r\nthree"])
def test_step_back_gives_the_last_line_again(text, content):
    h = text(content)
    assert io.tf_read_line(h) == b"one"
    assert io.tf_read_line(h) == b"two"
    io.tf_step_back(h)
    assert io.tf_read_line(h) == b"two"
    assert io.tf_read_line(h) == b"three"
    io.tf_step_back(h)  # also the last line, at the end of the file
    assert read_all(h) == [b"three"]
    io.tf_close(h)


def test_write_replaces_and_flush_makes_lines_visible(tmp_path):
    p = tmp_path / "out.txt"
    p.write_bytes(b"old content\n" * 3)
    h = io.tf_open(str(p), "w")
    io.tf_write_line(h, "first")
    io.tf_write_line(h, "")
    io.tf_write_line(h, b"a\x00b")
    io.tf_flush(h)
    assert p.read_bytes() == b"first\n\na\x00b\n"
    io.tf_write_line(h, "more")
    io.tf_close(h)
    assert p.read_bytes() == b"first\n\na\x00b\nmore\n"


def test_file_exists_only_for_files(tmp_path):
    p = tmp_path / "thermo.inp"
    p.write_text("x\n")
    assert io.file_exists(str(p)) is True
    assert io.file_exists(str(tmp_path)) is False
    assert io.file_exists(str(tmp_path / "missing")) is False
    with pytest.raises(OSError):
        io.tf_open(str(tmp_path / "missing"), "r")
