"""The linear solver on the shared matrix: solutions against numpy, singular systems,
the choice of pivot row and the single-precision pivot limit."""

import numpy as np
import pytest

import py_vorel as v

UNTOUCHED = -777.0


def solve(a, b, msing=0):
    """Loads the augmented system, solves it; returns msing, x(1..n) and the matrix."""
    n = len(b)
    v.miscr.g[:] = 0.0
    v.miscr.g[:n, :n] = a
    v.miscr.g[:n, n] = b
    v.miscr.x[:] = UNTOUCHED
    v.misci.imat[()] = n
    v.misci.msing[()] = msing
    v.gauss()
    return int(v.misci.msing), v.miscr.x[:n].copy(), v.miscr.g[:n, : n + 1].copy()


@pytest.mark.parametrize("n", list(range(1, 11)) + [17, 33, 49, 50])
def test_random_systems_match_numpy(n):
    rng = np.random.default_rng(n)
    # Well conditioned, with rows of very different scale and the large entries off the
    # diagonal, so that rows are exchanged.
    a = rng.uniform(-1.0, 1.0, (n, n)) + n * np.eye(n)[rng.permutation(n)]
    a *= 10.0 ** rng.uniform(-6, 6, (n, 1))
    b = rng.uniform(-1.0, 1.0, n) * np.abs(a).max(axis=1)
    msing, x, _ = solve(a, b)
    assert msing == 0
    np.testing.assert_allclose(x, np.linalg.solve(a, b), rtol=1e-10, atol=1e-12)
    assert np.all(v.miscr.x[n:] == UNTOUCHED)


def test_solution_of_order_one():
    msing, x, _ = solve([[4.0]], [3.0])
    assert (msing, x[0]) == (0, 0.75)


@pytest.mark.parametrize("a, b, step", [
    ([[0.0]], [1.0], 1),
    # zero column at the first and at the second step
    ([[0.0, 1.0], [0.0, 2.0]], [1.0, 1.0], 1),
    ([[1.0, 2.0, 3.0], [2.0, 4.0, 1.0], [3.0, 6.0, 5.0]], [1.0, 2.0, 3.0], 2),
    # dependent rows: the last pivot vanishes
    ([[1.0, 2.0], [2.0, 4.0]], [1.0, 5.0], 2),
    # every candidate too small against its row (limit 1e25 in single precision)
    ([[1e-30, 1.0], [1e-26, 1.0]], [1.0, 2.0], 1),
    # 1 against 9.9999998e24: usable below the exact 1e25, not below the single value
    ([[1.0, 9.9999998e24], [0.0, 1.0]], [0.0, 1.0], 1),
])
def test_singular_systems_report_the_step(a, b, step):
    msing, x, _ = solve(np.array(a), np.array(b))
    assert msing == step
    assert np.all(x == UNTOUCHED)


def test_candidate_just_inside_the_limit_is_used():
    msing, x, _ = solve(np.array([[1.0, 9.9999e24], [0.0, 1.0]]), np.array([0.0, 1.0]))
    assert msing == 0
    assert x[1] == 1.0


def test_tie_keeps_the_lower_row_and_a_smaller_ratio_wins():
    # Both rows have ratio 2: row 1 stays the pivot row (normalised by 1).
    a = np.array([[1.0, 2.0], [3.0, 1.0]])
    msing, x, g = solve(a, np.array([1.0, 6.0]))
    assert msing == 0 and g[0, 0] == 1.0 and g[0, 1] == 2.0
    np.testing.assert_allclose(x, np.linalg.solve(a, [1.0, 6.0]), rtol=1e-14)
    # A slightly smaller ratio in row 2 brings it up.
    msing, x, g = solve(a, np.array([1.0, 5.9]))
    assert msing == 0 and g[0, 0] == 3.0
    np.testing.assert_allclose(x, np.linalg.solve(a, [1.0, 5.9]), rtol=1e-14)


def test_row_with_only_its_pivot_is_preferred():
    a = np.array([[1.0, 1.0], [5.0, 0.0]])
    msing, x, g = solve(a, np.array([1.0, 0.0]))
    assert msing == 0 and g[0, 0] == 5.0
    np.testing.assert_allclose(x, [0.0, 1.0])


def test_success_leaves_msing_as_the_caller_set_it():
    msing, _, _ = solve(np.eye(3) * 2.0, np.ones(3), msing=7)
    assert msing == 7


@pytest.mark.parametrize("n", [0, -1, 51])
def test_order_outside_the_matrix_is_singular(n):
    v.miscr.x[:] = UNTOUCHED
    v.misci.imat[()] = n
    v.misci.msing[()] = 0
    v.gauss()
    assert v.misci.msing == 1
    assert np.all(v.miscr.x == UNTOUCHED)
