"""Composition estimates between points: copy a point, save it as the reference, restore
the reference. Expected values are worked out by hand from the set-up below."""

import math

import numpy as np
import pytest

import py_vorel

comp, indx, misci, miscl, miscr, prtout = (py_vorel.comp, py_vorel.indx, py_vorel.misci,
                                           py_vorel.miscl, py_vorel.miscr, py_vorel.prtout)

# Three gases (1..3) and three condensed entries (4..6); entry 7 lies outside the case.
NG, NGC = 3, 6


def en(j, k):
    return comp.en[j - 1, k - 1]


def set_en(j, k, value):
    comp.en[j - 1, k - 1] = value


def condensed_list():
    return list(indx.jcond[: int(indx.npr)])


@pytest.fixture
def case():
    """Column k of comp.en holds 100*k + j (a fresh value everywhere), the case has
    ng = 3, ngc = 6, no pair is held and the temperature is not assigned."""
    for k in range(1, 9):
        for j in range(1, 8):
            set_en(j, k, 100.0 * k + j)
    indx.ng[()] = NG
    indx.ngc[()] = NGC
    indx.ngp1[()] = NG + 1
    indx.npr[()] = 0
    indx.jcond[:] = 0
    misci.jsol[()] = 0
    misci.jliq[()] = 0
    misci.lsave[()] = 2
    miscl.tp[()] = 0
    miscr.tt[()] = 1234.0
    comp.enln[:7] = [-1.0, -2.0, -3.0, 0.0, 0.0, 0.0, -7.0]
    comp.enn[()] = 0.05
    comp.ennl[()] = math.log(0.05)
    comp.sumn[()] = 0.049
    prtout.ttt[:] = [1500.0, 1600.0, 1700.0, 1800.0, 1900.0, 2000.0, 2100.0, 2200.0]


def test_copy_mode_copies_every_species_of_the_case_and_nothing_else(case):
    indx.npr[()] = 1
    indx.jcond[0] = 5
    misci.isv[()] = 2
    indx.npt[()] = 3
    py_vorel.seten()
    assert [en(j, 3) for j in range(1, 7)] == [201.0, 202.0, 203.0, 204.0, 205.0, 206.0]
    assert en(7, 3) == 307.0                       # beyond ngc: untouched
    assert [en(j, 2) for j in range(1, 8)] == [200.0 + j for j in range(1, 8)]
    # The condensed list, the ln moles and the totals stay as the last point left them.
    assert condensed_list() == [5]
    assert list(comp.enln[:3]) == [-1.0, -2.0, -3.0]
    assert (comp.enn, comp.sumn, misci.isv, miscr.tt) == (0.05, 0.049, 2, 1234.0)


def save_point_one_into(npt):
    """Point 1 holds moles 0.01 of entry 4, none of entry 5 and 0.02 of entry 6."""
    set_en(4, 1, 0.01)
    set_en(5, 1, 0.0)
    set_en(6, 1, 0.02)
    misci.isv[()] = -1
    indx.npt[()] = npt
    py_vorel.seten()


def test_save_mode_keeps_the_reference_and_copies_the_point(case):
    misci.lsave[()] = 3
    save_point_one_into(2)
    assert misci.isv == 1
    assert comp.ensave == 0.05 and comp.enlsav == math.log(0.05)
    assert list(comp.sln[:6]) == [-1.0, -2.0, -3.0, 0.01, 0.0, 0.02]
    assert [en(j, 2) for j in range(1, 7)] == [101.0, 102.0, 103.0, 0.01, 0.0, 0.02]
    assert en(7, 2) == 207.0
    assert condensed_list() == [4, 6]              # only those with moles, in species order
    assert miscr.tt == 1234.0                      # no held pair: T is left alone
    assert (comp.enn, misci.lsave) == (0.05, 3)


def test_restore_mode_rebuilds_the_reference(case):
    misci.lsave[()] = 3
    save_point_one_into(2)
    # Later points change everything the reference holds.
    comp.enn[()] = 0.2
    comp.ennl[()] = math.log(0.2)
    comp.sumn[()] = 0.3
    comp.enln[:3] = [-9.0, -9.0, -9.0]
    misci.lsave[()] = 1
    misci.jsol[()] = 4
    misci.jliq[()] = 5
    indx.npr[()] = 1
    indx.jcond[0] = 5
    miscr.tt[()] = 2500.0
    misci.isv[()] = 0
    indx.npt[()] = 5
    py_vorel.seten()
    assert (comp.enn, comp.ennl, comp.sumn) == (0.05, math.log(0.05), 0.05)
    assert misci.lsave == 3
    assert (misci.jsol, misci.jliq) == (0, 0)
    assert miscr.tt == 1500.0                      # the reference point's temperature
    assert condensed_list() == [4, 6]
    assert [en(j, 5) for j in range(4, 7)] == [0.01, 0.0, 0.02]
    assert list(comp.enln[:3]) == [-1.0, -2.0, -3.0]
    assert [en(j, 5) for j in range(1, 4)] == [math.exp(-1.0), math.exp(-2.0), math.exp(-3.0)]
    assert en(7, 5) == 507.0


def test_restore_drops_gases_at_or_below_the_size_limit(case):
    # ln n = -2 at the reference: a gas is kept while ln n_j + 2 + 18.5 > 0.
    comp.enn[()] = math.exp(-2.0)
    comp.ennl[()] = -2.0
    comp.enln[:3] = [-20.4, -20.5, 0.0]
    save_point_one_into(1)
    comp.enln[:3] = [5.0, 5.0, 5.0]
    misci.isv[()] = 0
    indx.npt[()] = 2
    py_vorel.seten()
    assert en(1, 2) == math.exp(-20.4)
    assert en(2, 2) == 0.0                         # exactly at the limit
    assert en(3, 2) == 0.0                         # a saved ln moles of exactly 0
    assert list(comp.enln[:3]) == [-20.4, -20.5, 0.0]   # ln moles restored all the same


def test_restore_keeps_an_assigned_temperature(case):
    save_point_one_into(2)
    miscl.tp[()] = 1
    miscr.tt[()] = 2500.0
    misci.isv[()] = 0
    indx.npt[()] = 3
    py_vorel.seten()
    assert miscr.tt == 2500.0


def test_saving_a_held_solid_and_liquid_merges_them_and_starts_5_k_lower(case):
    # Entry 4 the solid, 5 its liquid, held together at 933.61 K.
    prtout.ttt[0] = 933.61
    set_en(4, 1, 0.01)
    set_en(5, 1, 0.03)
    set_en(6, 1, 0.0)
    misci.jsol[()] = 4
    misci.jliq[()] = 5
    misci.isv[()] = -1
    indx.npt[()] = 2
    py_vorel.seten()
    assert en(4, 2) == 0.01 + 0.03
    assert en(5, 2) == 0.0
    assert list(comp.sln[3:6]) == [0.01, 0.0, 0.0]     # the liquid's reference is 0
    assert condensed_list() == [4]
    assert miscr.tt == 933.61 - 5.0
    assert (misci.jsol, misci.jliq) == (0, 0)
    # The lowered temperature is the reference's: restoring returns to it.
    miscr.tt[()] = 2000.0
    misci.isv[()] = 0
    indx.npt[()] = 3
    py_vorel.seten()
    assert miscr.tt == 933.61 - 5.0
    assert [en(j, 3) for j in range(4, 7)] == [0.01, 0.0, 0.0]
    assert condensed_list() == [4]


@pytest.mark.parametrize("npt, isv", [(0, 1), (9, 1), (2, 9), (2, -9)])
def test_columns_outside_the_page_change_nothing(case, npt, isv):
    before = comp.en.copy()
    indx.npt[()] = npt
    misci.isv[()] = isv
    py_vorel.seten()
    assert np.array_equal(comp.en, before)
    assert misci.isv == isv and indx.npr == 0
