"""Fixtures of the whole suite, and the path by which every folder imports the shared
helpers (`from support import run_case`)."""

import os
import sys

import numpy as np
import pytest

_TESTS = os.path.dirname(os.path.abspath(__file__))
if _TESTS not in sys.path:
    sys.path.insert(0, _TESTS)


@pytest.fixture
def dataset():
    """Arrays of the dataset's shape, which infree fills in place."""
    cin = np.full(600, b"?" * 15, dtype="S15")
    lcin = np.full(600, 99, dtype=np.int32)
    dpin = np.full(600, -1.0)
    return cin, lcin, dpin


@pytest.fixture(scope="module")
def library_dir(tmp_path_factory):
    """A directory of the test module's own with the bundled species and transport
    libraries compiled once; the module's cases run in it."""
    from vorel import cli

    d = tmp_path_factory.mktemp("bundled")
    cli.compile_library(str(d))
    return d


@pytest.fixture(autouse=True)
def detonation_trace_switched_off_after():
    """`dbg` in a problem dataset also switches on the detonation trace, and no later
    problem dataset switches it off: no test leaves it on for the tests after it."""
    yield
    import py_vorel

    py_vorel.miscl.detdbg[()] = 0
