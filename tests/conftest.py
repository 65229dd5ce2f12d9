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
