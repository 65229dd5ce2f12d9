"""The mixture of an oxidant-to-fuel ratio (newof), worked by hand for a two-side
mixture of H and O."""

import math

import pytest

import py_vorel as v
from support import run_case
from support import thermo_lib_writer as lib

# Oxidant: O2 (0.0625 kg-atoms O per kg); fuel: H2 with a trace of O.
OX = dict(b0p=(0.0, 0.0625), vmin=-0.125, vpls=0.0, am=32.0, hpp=-2.5)
FUEL = dict(b0p=(0.496, 0.002), vmin=-0.004, vpls=0.496, am=2.2, hpp=-120.0)


def load(ox=OX, fuel=FUEL, hsub0=1e30, first=True):
    v.indx.nlm[()] = 2
    for side, d in ((0, ox), (1, fuel)):
        v.inpt.b0p[:2, side] = d["b0p"]
        v.inpt.vmin[side] = d["vmin"]
        v.inpt.vpls[side] = d["vpls"]
        v.inpt.am[side] = d["am"]
        v.inpt.hpp[side] = d["hpp"]
    v.miscr.hsub0[()] = hsub0
    if first:
        v.miscr.size_bn[()] = 0.0
    v.miscl.short_bn[()] = 0
    v.kio_comm.makeio[()] = 0
    v.indx.npt[()] = 5
    v.misci.jsol[()] = 3
    v.misci.jliq[()] = 4


def at_ratio(r):
    v.miscr.oxfl[()] = r
    v.newof()


def test_fuel_alone_at_ratio_zero():
    load()
    at_ratio(0.0)
    assert list(v.miscr.b0[:2]) == [0.496, 0.002]
    assert v.miscr.hsub0 == -120.0
    assert v.inpt.wmix == pytest.approx(2.2, rel=1e-15)
    assert v.miscr.eqrat == pytest.approx(0.496 / 0.004, rel=1e-15)
    assert v.inpt.bcheck == pytest.approx(0.496e-6, rel=1e-15)
    assert (v.indx.npt, v.misci.jsol, v.misci.jliq) == (1, 0, 0)


def test_mixed_sides():
    load()
    r = 7.5
    at_ratio(r)
    b_h = 0.496 / 8.5
    b_o = (7.5 * 0.0625 + 0.002) / 8.5
    assert v.miscr.b0[0] == pytest.approx(b_h, rel=1e-15)
    assert v.miscr.b0[1] == pytest.approx(b_o, rel=1e-15)
    # Equivalence ratio: positive over negative valences of the mixture.
    assert v.miscr.eqrat == pytest.approx(0.496 / (7.5 * 0.125 + 0.004), rel=1e-14)
    # Harmonic mean by mass: 8.5 kg of 7.5 kg O2 and 1 kg fuel.
    assert v.inpt.wmix == pytest.approx(8.5 / (7.5 / 32.0 + 1.0 / 2.2), rel=1e-14)
    assert v.miscr.hsub0 == pytest.approx((7.5 * -2.5 - 120.0) / 8.5, rel=1e-15)
    assert v.inpt.bcheck == pytest.approx(b_h * 1e-6, rel=1e-14)
    q = b_o / b_h
    assert q >= 1e-5 and v.miscr.size_bn == 18.420681


@pytest.mark.parametrize("am_ox, am_fuel, want", [(0.0, 2.2, 2.2), (32.0, 0.0, 32.0)])
def test_molecular_weight_of_a_single_side(am_ox, am_fuel, want):
    load(dict(OX, am=am_ox), dict(FUEL, am=am_fuel))
    at_ratio(3.0)
    assert v.inpt.wmix == want


def test_no_negative_valence_leaves_the_equivalence_ratio_zero():
    load(dict(OX, vmin=0.0), dict(FUEL, vmin=0.0))
    v.miscr.eqrat[()] = 9.0
    at_ratio(2.0)
    assert v.miscr.eqrat == 0.0


def test_assigned_enthalpy_is_kept_for_every_ratio():
    load(hsub0=-850.0)
    at_ratio(1.0)
    assert v.miscr.hsub0 == -850.0
    v.miscr.hsub0[()] = 77.0  # whatever a point left there
    at_ratio(4.0)
    assert v.miscr.hsub0 == -850.0


def test_enthalpy_from_the_reactants_follows_the_ratio():
    load(hsub0=1e30)
    at_ratio(1.0)
    assert v.miscr.hsub0 == pytest.approx((-2.5 - 120.0) / 2.0, rel=1e-15)
    at_ratio(4.0)  # hsub0 is now below 1e30, but the case assigned none
    assert v.miscr.hsub0 == pytest.approx((4.0 * -2.5 - 120.0) / 5.0, rel=1e-15)
    # A new case (size 0) captures its own value.
    load(hsub0=-10.0)
    at_ratio(4.0)
    assert v.miscr.hsub0 == -10.0


@pytest.mark.parametrize("largest, smallest, size", [
    (0.496, 0.496e-3, 18.420681),                  # under five decades
    (1.0, 1e-5, 18.420681),                        # exactly five decades
    (1.0, 0.99e-5, math.log(1000.0 / 0.99e-5)),    # just over: the two branches meet
    (0.5, 0.5e-7, math.log(1000.0 / 1e-7)),
])
def test_size_threshold(largest, smallest, size):
    # Fuel only (r = 0) with three elements, one of them absent (skipped).
    load(fuel=dict(FUEL, b0p=(largest, smallest)))
    v.indx.nlm[()] = 3
    v.inpt.b0p[2, :] = 0.0
    at_ratio(0.0)
    assert v.miscr.size_bn == pytest.approx(size, rel=1e-13)
    assert v.inpt.bcheck == pytest.approx(largest * 1e-6, rel=1e-15)


def test_smallest_amount_taken_over_all_elements():
    """The smallest element may come after the largest, or before it."""
    for amounts in ((0.4, 1e-9, 0.2), (1e-9, 0.4, 0.2), (0.2, 0.4, 1e-9)):
        load()
        v.indx.nlm[()] = 3
        v.inpt.b0p[:3, 0] = 0.0
        v.inpt.b0p[:3, 1] = amounts
        at_ratio(0.0)
        assert v.miscr.size_bn == pytest.approx(math.log(1000.0 * 0.4 / 1e-9), rel=1e-13)
        assert v.inpt.bcheck == pytest.approx(0.4e-6, rel=1e-15)


# The mixture table of the report, through a run of the case.

REACTANTS = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"


def e_field(x, w):
    """Ew.8: 0.dddddddd E+xx, right-justified."""
    if x == 0.0:
        text = "0.00000000E+00"
    else:
        digits, exp = ("%.7e" % abs(x)).split("e")
        text = "0." + digits.replace(".", "") + "E%+03d" % (int(exp) + 1)
        text = ("-" if x < 0 else "") + text
    return text.rjust(w)


def run(tmp_path, problem, options=()):
    lib.write_standard(tmp_path / "thermo.lib")
    return run_case(tmp_path, [REACTANTS, problem, *options, "end"], read_data=1)


@pytest.mark.parametrize("problem, energy", [
    ("prob tp p,bar=1 t,k=3000 o/f=3", " ENTHALPY                  h(2)/R              h(1)/R               h0/R"),
    ("prob tv rho,kg/m**3=1 t,k=3000 o/f=3",
     " INTERNAL ENERGY           u(2)/R              u(1)/R              u0/R"),
])
def test_mixture_table_in_the_report(tmp_path, problem, energy):
    out = run(tmp_path, problem)
    start = out.index(" O/F =   3.000000")
    r, t = 3.0, 4.0
    hpp, b0p = v.inpt.hpp, v.inpt.b0p
    names = [v.cdata.prod[v.trnp.jcm[i]].tobytes().decode() for i in range(2)]
    assert [n.strip() for n in names] == ["H", "O"]
    want = [
        "",
        "                       EFFECTIVE FUEL     EFFECTIVE OXIDANT        MIXTURE",
        energy,
        " (KG-MOL)(K)/KG    " + e_field(hpp[1], 18) + e_field(hpp[0], 20)
        + e_field((r * hpp[0] + hpp[1]) / t, 20),
        "",
        " KG-FORM.WT./KG             bi(2)               bi(1)               b0i",
    ] + [" " + names[i].rjust(16) + e_field(b0p[i, 1], 20) + e_field(b0p[i, 0], 20)
         + e_field((r * b0p[i, 0] + b0p[i, 1]) / t, 20) for i in range(2)]
    assert out[start - 1] == ""
    assert out[start + 1:start + 1 + len(want)] == want


def test_short_report_has_no_mixture_table(tmp_path):
    out = run(tmp_path, "prob tp p,bar=1 t,k=3000 o/f=3", ["output short"])
    assert not any(line.startswith(" O/F = ") or "EFFECTIVE FUEL" in line for line in out)
