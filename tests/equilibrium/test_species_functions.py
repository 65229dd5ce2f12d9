"""Cp/R, H/RT and S/R of the product species (cphs, allcon) against the nine-coefficient
polynomials evaluated here term by term."""

import math

import numpy as np
import pytest

import py_vorel as v

TG = (200.0, 1000.0, 6000.0, 20000.0)


def polynomials(a, t):
    """Cp/R, H/RT, S/R of coefficients a[0..8] at t, with the sum of the magnitudes of
    their terms (the scale of their rounding)."""
    lt = math.log(t)
    cp = [a[0] / t**2, a[1] / t, a[2], a[3] * t, a[4] * t**2, a[5] * t**3, a[6] * t**4]
    h = [-a[0] / t**2, a[1] * lt / t, a[2], a[3] * t / 2, a[4] * t**2 / 3, a[5] * t**3 / 4,
         a[6] * t**4 / 5, a[7] / t]
    s = [-a[0] / (2 * t**2), -a[1] / t, a[2] * lt, a[3] * t, a[4] * t**2 / 2, a[5] * t**3 / 3,
         a[6] * t**4 / 4, a[8]]
    return [(math.fsum(terms), math.fsum(abs(x) for x in terms)) for terms in (cp, h, s)]


def coefficient_set(rng):
    """A set of the size real species have: each term of order one around 1000 K."""
    u = rng.uniform(-1.0, 1.0, 9)
    return np.array([u[0] * 1e5, u[1] * 1e3, 3.0 + u[2], u[3] * 1e-3, u[4] * 1e-6, u[5] * 1e-9,
                     u[6] * 1e-12, u[7] * 1e4, u[8] * 10.0])


def set_point(t, tp=0, convg=0):
    v.miscr.tt[()] = t
    v.miscr.tln[()] = math.log(t)
    v.miscl.tp[()] = tp
    v.miscl.convg[()] = convg


@pytest.fixture
def species():
    """Three gases with distinct sets per interval and two condensed entries; the
    functions of every species preset to a marker."""
    rng = np.random.default_rng(7)
    v.therm.tg[:] = TG
    v.therm.coef[:] = 0.0
    v.therm.cft[:] = 0.0
    gases = [[coefficient_set(rng) for _ in range(3)] for _ in range(3)]
    for j, sets in enumerate(gases):
        for k, a in enumerate(sets):
            v.therm.coef[j, :, k] = a
    condensed = [coefficient_set(rng) for _ in range(2)]
    for jj, a in enumerate(condensed):
        v.therm.cft[jj, :] = a
    v.indx.ng[()] = 3
    v.indx.nc[()] = 2
    v.indx.ngc[()] = 5
    v.indx.npr[()] = 0
    for arr in (v.therm.cp, v.therm.h0, v.therm.s):
        arr[:] = -999.0
    return gases, condensed


def check(j, a, t):
    for got, (want, scale) in zip((v.therm.cp[j], v.therm.h0[j], v.therm.s[j]), polynomials(a, t)):
        assert abs(got - want) <= 1e-14 * max(abs(want), scale)


@pytest.mark.parametrize("t, interval", [(300.0, 0), (1000.0, 0), (1000.0001, 1), (3500.0, 1),
                                         (6000.0, 1), (6000.001, 2), (15000.0, 2),
                                         (150.0, 0), (25000.0, 2)])
def test_gases_use_the_interval_of_the_temperature(species, t, interval):
    gases, _ = species
    set_point(t)
    v.cphs()
    for j, sets in enumerate(gases):
        check(j, sets[interval], t)


def test_nesting_order_of_the_evaluation(species):
    """The functions are the nested sums in their stated order, to the last bit."""
    gases, _ = species
    t = 2345.678
    set_point(t)
    v.cphs()
    lt = math.log(t)
    tx = 1.0 / t
    hf = [-(tx * tx), lt * tx, 1.0, 0.5 * t, 0.6666666666666667 * t, 0.75 * t, 0.8 * t]
    sf = [-0.5 * (tx * tx), -tx, lt, t, 0.5 * t, 0.6666666666666667 * t, 0.75 * t]
    cf = [tx * tx, tx, 1.0]
    for j, sets in enumerate(gases):
        a = sets[1]
        h = s = cp = 0.0
        for i in (6, 5, 4, 3):
            h = (a[i] + h) * hf[i]
            s = (a[i] + s) * sf[i]
            cp = (a[i] + cp) * t
        for i in (0, 1, 2):
            h = h + a[i] * hf[i]
            s = s + a[i] * sf[i]
            cp = cp + a[i] * cf[i]
        h = h + tx * a[7]
        s = s + a[8]
        assert (v.therm.cp[j], v.therm.h0[j], v.therm.s[j]) == (cp, h, s)


def test_gas_heat_capacity_kept_while_a_tp_point_iterates(species):
    gases, _ = species
    set_point(2000.0, tp=1, convg=0)
    v.cphs()
    assert list(v.therm.cp[:3]) == [-999.0] * 3
    for j, sets in enumerate(gases):
        want = polynomials(sets[1], 2000.0)
        assert v.therm.h0[j] == pytest.approx(want[1][0], rel=1e-13)
        assert v.therm.s[j] == pytest.approx(want[2][0], rel=1e-13)
    v.miscl.convg[()] = 1
    v.cphs()
    for j, sets in enumerate(gases):
        check(j, sets[1], 2000.0)
    # An assigned-enthalpy point (tp clear) refreshes Cp while it iterates.
    v.therm.cp[:3] = -999.0
    set_point(2500.0, tp=0, convg=0)
    v.cphs()
    for j, sets in enumerate(gases):
        check(j, sets[1], 2500.0)


def test_condensed_species_in_the_solution_only(species):
    _, condensed = species
    v.indx.npr[()] = 1
    v.indx.jcond[0] = 5  # the second condensed entry
    set_point(800.0, tp=1, convg=0)
    v.cphs()
    check(4, condensed[1], 800.0)  # its Cp too, even while a TP point iterates
    assert (v.therm.cp[3], v.therm.h0[3], v.therm.s[3]) == (-999.0,) * 3


@pytest.mark.parametrize("npr, t, ngc", [(0, 800.0, 5), (1, 6000.5, 5), (1, 800.0, 3)])
def test_condensed_species_left_untouched(species, npr, t, ngc):
    """No condensed species in the solution, T above the last boundary, or no condensed
    species at all (ng = ngc)."""
    v.indx.npr[()] = npr
    v.indx.jcond[0] = 4
    v.indx.ngc[()] = ngc
    set_point(t)
    v.cphs()
    for arr in (v.therm.cp, v.therm.h0, v.therm.s):
        assert list(arr[3:5]) == [-999.0, -999.0]


def test_allcon_refreshes_every_condensed_species(species):
    _, condensed = species
    v.indx.npr[()] = 0
    t = 6500.0  # above the last boundary, where cphs leaves them alone
    set_point(t, tp=1, convg=0)
    v.cphs()
    v.allcon()
    for jj, a in enumerate(condensed):
        check(3 + jj, a, t)


def test_zero_coefficients_give_zero(species):
    v.therm.coef[1, :, :] = 0.0
    set_point(1234.0)
    v.cphs()
    assert (v.therm.cp[1], v.therm.h0[1], v.therm.s[1]) == (0.0, 0.0, 0.0)
