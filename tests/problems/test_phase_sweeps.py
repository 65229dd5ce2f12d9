"""Sweeps whose points carry a condensed phase into and out of the solution, on the
bundled library: rising and falling temperatures, pressures and mixture ratios at
assigned temperature, enthalpy and entropy, with water (ice, liquid, vapour), graphite
and alumina. Every point must converge and equal Cantera on the species data the engine
loaded for the case."""

import math

import numpy as np
import pytest

import py_vorel
from support.bundled import (AL_O2, CH4_O2, H2_O2, Mixture, assert_agrees, close, column, compiled_library, run,
                             species_data)

pytest.importorskip("cantera")

ix = py_vorel.indx


@pytest.fixture(scope="module")
def library(tmp_path_factory):
    return compiled_library(tmp_path_factory)


def condensed_present(eng, names):
    return {n for n in names if eng["condensed"].get(n, 0.0) > 0.0}


# Each sweep: the problem line and its reactants, the points as (kind, state) in order,
# and the condensed phases that must be present at some points and absent at others
# (so that the sweep does carry each of them into or out of the solution).
def tp(t, p):
    return ("TP", dict(t=t, p=p))


WATER_UP = [300.0, 350.0, 400.0, 450.0, 500.0]
SWEEPS = {
    # The sweeps that stopped at the point where the last liquid boils away.
    "water, rising T, o/f=8": ("prob tp p,bar=1 t,k=300,350,400,450,500 o/f=8", H2_O2, 8.0,
                               [tp(t, 1.0) for t in WATER_UP], ["H2O(L)"]),
    "water, rising T, o/f=4": ("prob tp p,bar=1 t,k=300,350,400,450,500 o/f=4", H2_O2, 4.0,
                               [tp(t, 1.0) for t in WATER_UP], ["H2O(L)"]),
    "methane, rising T, o/f=4": ("prob tp p,bar=1 t,k=300,350,400,450,500 o/f=4", CH4_O2, 4.0,
                                 [tp(t, 1.0) for t in WATER_UP], ["H2O(L)"]),
    "water, falling T": ("prob tp p,bar=1 t,k=500,450,400,350,300 o/f=8", H2_O2, 8.0,
                         [tp(t, 1.0) for t in WATER_UP[::-1]], ["H2O(L)"]),
    "ice and liquid, rising T": ("prob tp p,bar=1 t,k=240,260,280,300,320 o/f=8", H2_O2, 8.0,
                                 [tp(t, 1.0) for t in (240.0, 260.0, 280.0, 300.0, 320.0)], ["H2O(cr)", "H2O(L)"]),
    "ice and liquid, falling T": ("prob tp p,bar=1 t,k=320,300,280,260,240 o/f=8", H2_O2, 8.0,
                                  [tp(t, 1.0) for t in (320.0, 300.0, 280.0, 260.0, 240.0)], ["H2O(cr)", "H2O(L)"]),
    "water, falling P": ("prob tp p,bar=10,1,0.1,0.01 t,k=350 o/f=8", H2_O2, 8.0,
                         [tp(350.0, p) for p in (10.0, 1.0, 0.1, 0.01)], ["H2O(L)"]),
    "water, rising P": ("prob tp p,bar=0.01,0.1,1,10 t,k=350 o/f=8", H2_O2, 8.0,
                        [tp(350.0, p) for p in (0.01, 0.1, 1.0, 10.0)], ["H2O(L)"]),
    "water, two pressures of rising T": ("prob tp p,bar=1,0.1 t,k=300,350,400 o/f=8", H2_O2, 8.0,
                                         [tp(t, p) for p in (1.0, 0.1) for t in (300.0, 350.0, 400.0)], ["H2O(L)"]),
    "graphite, rising T": ("prob tp p,bar=1 t,k=600,800,1000,1200,1400,1600 o/f=1", CH4_O2, 1.0,
                           [tp(t, 1.0) for t in (600.0, 800.0, 1000.0, 1200.0, 1400.0, 1600.0)], ["C(gr)"]),
    "graphite, falling T": ("prob tp p,bar=1 t,k=1600,1400,1200,1000,800,600 o/f=1", CH4_O2, 1.0,
                            [tp(t, 1.0) for t in (1600.0, 1400.0, 1200.0, 1000.0, 800.0, 600.0)], ["C(gr)"]),
    "graphite and water, rising T": ("prob tp p,bar=1 t,k=300,400,600,800,1000,1200,1400,1700 o/f=1", CH4_O2, 1.0,
                                     [tp(t, 1.0) for t in (300.0, 400.0, 600.0, 800.0, 1000.0, 1200.0, 1400.0,
                                                           1700.0)], ["C(gr)", "H2O(L)"]),
    "alumina, rising T": ("prob tp p,bar=1 t,k=2000,2500,3000,3500,3900,4500 o/f=1", AL_O2, 1.0,
                          [tp(t, 1.0) for t in (2000.0, 2500.0, 3000.0, 3500.0, 3900.0, 4500.0)],
                          ["Al2O3(cr)", "Al2O3(L)"]),
    "alumina, falling T": ("prob tp p,bar=1 t,k=4500,3900,3500,3000,2500,2000 o/f=1", AL_O2, 1.0,
                           [tp(t, 1.0) for t in (4500.0, 3900.0, 3500.0, 3000.0, 2500.0, 2000.0)],
                           ["Al2O3(cr)", "Al2O3(L)"]),
    "alumina, falling P": ("prob tp p,bar=100,10,1,0.1,0.01 t,k=3500 o/f=1", AL_O2, 1.0,
                           [tp(3500.0, p) for p in (100.0, 10.0, 1.0, 0.1, 0.01)], ["Al2O3(L)"]),
    "alumina, rising P": ("prob tp p,bar=0.01,0.1,1,10,100 t,k=3500 o/f=1", AL_O2, 1.0,
                          [tp(3500.0, p) for p in (0.01, 0.1, 1.0, 10.0, 100.0)], ["Al2O3(L)"]),
    "water, HP, falling P": ("prob hp p,bar=1,0.3,0.1,0.03,0.01 h/r=-1600 t,k=370 o/f=8", H2_O2, 8.0,
                             [("HP", dict(h=-1600.0, p=p)) for p in (1.0, 0.3, 0.1, 0.03, 0.01)], ["H2O(L)"]),
    "water, HP, rising P": ("prob hp p,bar=0.01,0.03,0.1,0.3,1 h/r=-1600 t,k=300 o/f=8", H2_O2, 8.0,
                            [("HP", dict(h=-1600.0, p=p)) for p in (0.01, 0.03, 0.1, 0.3, 1.0)], ["H2O(L)"]),
    "water, SP, rising P": ("prob sp p,bar=0.1,0.3,1,3,10 s/r=1.29 t,k=330 o/f=8", H2_O2, 8.0,
                            [("SP", dict(s=1.29, p=p)) for p in (0.1, 0.3, 1.0, 3.0, 10.0)], ["H2O(L)"]),
    "water, SP, falling P": ("prob sp p,bar=10,3,1,0.3,0.1 s/r=1.29 t,k=500 o/f=8", H2_O2, 8.0,
                             [("SP", dict(s=1.29, p=p)) for p in (10.0, 3.0, 1.0, 0.3, 0.1)], ["H2O(L)"]),
}


@pytest.mark.parametrize("name", list(SWEEPS))
def test_every_point_of_the_sweep_converges_to_the_reference(tmp_path, library, name):
    prob, reactants, oxf, points, phases = SWEEPS[name]
    mix = Mixture(tmp_path, library, reactants, oxf)
    report = run(tmp_path, library, [prob, reactants])
    assert not [r for r in report if "CALCULATIONS STOPPED" in r]
    assert int(ix.npt) == len(points)
    data = species_data()
    assert data[0] == mix.data[0] and all(np.array_equal(a, b) for a, b in zip(data[1:], mix.data[1:]))
    seen = []
    for k, (kind, state) in enumerate(points, start=1):
        eng = column(k)
        assert_agrees(k, eng, mix.equilibrium(kind, **state), state.get("t") if kind == "TP" else None)
        seen.append(condensed_present(eng, phases))
    for phase in phases:
        present = [phase in s for s in seen]
        assert any(present) and not all(present), (phase, present)


# Ratio sweeps: each ratio is a column of its own and starts from the last point of the
# ratio before. Only the last column stays in the state blocks, so the sweep is run cut
# after each of its ratios: the points before the cut are the same in every run.
RATIO_SWEEPS = {
    "water, TP, falling o/f": ("prob tp p,bar=1 t,k=350", H2_O2, [8.0, 1.0, 0.5], ("TP", dict(t=350.0, p=1.0)),
                               "H2O(L)"),
    "graphite, TP, rising o/f": ("prob tp p,bar=1 t,k=900", CH4_O2, [0.5, 1.0, 2.0, 4.0],
                                 ("TP", dict(t=900.0, p=1.0)), "C(gr)"),
    "graphite, HP, rising o/f": ("prob hp p,bar=1 h/r=-300", CH4_O2, [0.5, 1.0, 1.5],
                                 ("HP", dict(h=-300.0, p=1.0)), "C(gr)"),
}


@pytest.mark.parametrize("name", list(RATIO_SWEEPS))
def test_every_ratio_of_the_sweep_converges_to_the_reference(tmp_path, library, name):
    prob, reactants, ratios, (kind, state), phase = RATIO_SWEEPS[name]
    seen = []
    for n, r in enumerate(ratios, start=1):
        mix = Mixture(tmp_path, library, reactants, r)
        sweep = ",".join(f"{x:g}" for x in ratios[:n])
        report = run(tmp_path, library, [f"{prob} o/f={sweep}", reactants])
        assert not [line for line in report if "CALCULATIONS STOPPED" in line]
        assert int(ix.npt) == 1 and py_vorel.miscr.oxfl == r
        eng = column(1)
        assert_agrees(n, eng, mix.equilibrium(kind, **state), state.get("t") if kind == "TP" else None)
        seen.append(eng["condensed"].get(phase, 0.0) > 0.0)
    assert any(seen) and not all(seen), seen


# The messages of a point tried again: the first attempt's own lines, then the new start;
# the stop line only when the fresh start fails as well (alumina with a little too much
# aluminium at 2000 K fails from any estimate, here through nine singular systems).
@pytest.mark.parametrize("prob, reactants, lost", [
    ("prob tp p,bar=1 t,k=300,350,400,450,500 o/f=8", H2_O2, None),
    ("prob tp p,bar=1 t,k=4500,4000,3500,3000,2500,2000 o/f=0.889", AL_O2, 6),
])
def test_a_failed_carried_point_starts_again_from_a_fresh_estimate(tmp_path, library, prob, reactants, lost):
    report = run(tmp_path, library, [prob, reactants])
    messages = [r for r in report if r.endswith("(EQLBRM)") and not r.startswith(" SINGULAR MATRIX")]
    point = 3 if lost is None else lost
    expected = [f"                REQUIREMENTS FOR THE POINT    {point} (EQLBRM)",
                f" TRY POINT  {point} AGAIN FROM A FRESH ESTIMATE (EQLBRM)"]
    assert messages[:2] == expected
    if lost is None:
        assert messages == expected
    else:
        # The second attempt fails in its own way; only then is the column stopped.
        assert messages[-1] == f" CALCULATIONS STOPPED AFTER POINT  {point - 1}(EQLBRM)"
        assert messages.count(messages[-1]) == 1
    assert int(ix.npt) == (5 if lost is None else lost - 1)
    temperatures = [float(t) for t in prob.split("t,k=")[1].split()[0].split(",")]
    assert list(py_vorel.prtout.ttt[:int(ix.npt)]) == temperatures[:int(ix.npt)]


# Water alone (hydrogen and oxygen 2:1): below the boiling point the gas vanishes and the
# liquid holds nearly every mole; there the gas's own equations weigh nothing in the
# convergence tests, and a liquid carried above the boiling point converged as liquid.
WATER_ALONE = "reac name H2 mol=2 t,k=298.15 name O2 mol=1 t,k=298.15"


@pytest.mark.parametrize("temperatures, insert, phases", [
    ((300.0, 350.0, 380.0, 400.0, 450.0), "H2O(L)", {300.0: "H2O(L)", 350.0: "H2O(L)"}),
    ((250.0, 300.0, 350.0, 380.0, 400.0), "H2O(cr)", {250.0: "H2O(cr)", 300.0: "H2O(L)", 350.0: "H2O(L)"}),
    ((400.0, 380.0, 450.0), "H2O(L)", {}),
])
def test_water_alone_boils_where_its_vapour_is_stable(tmp_path, library, temperatures, insert, phases):
    mix = Mixture(tmp_path, library, WATER_ALONE, 0.0)
    listed = ",".join(f"{t:g}" for t in temperatures)
    run(tmp_path, library, [f"prob tp p,bar=1 t,k={listed}", WATER_ALONE, f"insert {insert}"])
    assert int(ix.npt) == len(temperatures)
    for k, t in enumerate(temperatures, start=1):
        eng, ref = column(k), mix.equilibrium("TP", t=t, p=1.0)
        held = {n for n, v in eng["condensed"].items() if v > 0.0}
        assert held == ({phases[t]} if t in phases else set()), (t, held)
        for q in ("h", "s"):
            assert math.isclose(eng[q], ref[q], rel_tol=1e-5), (t, q, eng[q], ref[q])
        for name, n in ref["condensed"].items():
            close(eng["condensed"].get(name, 0.0), n, (t, name))
        if not phases.get(t):  # the gas holds everything: its composition as well
            assert_agrees(k, eng, ref, t)


# Enthalpy and entropy whose answer is nearly all condensed water: from the case's start
# the iteration passes temperatures where the phase cannot stand beside its gas and gives
# up; the point is then tried from an equilibrium at a bracketing temperature.
WATER_ARGON = "reac name H2O mol=98 t,k=298.15 name Ar mol=2 t,k=298.15"


@pytest.mark.parametrize("reactants, oxf, prob, kind, state", [
    # ice, below the liquid's range, down to where it sublimes at a thousandth of a bar
    (WATER_ARGON, 0.0, "prob sp p,bar=0.01 s/r=0.30", "SP", dict(s=0.30, p=0.01)),
    (WATER_ARGON, 0.0, "prob sp p,bar=1 s/r=0.25", "SP", dict(s=0.25, p=1.0)),
    (WATER_ARGON, 0.0, "prob sp p,bar=0.001 s/r=0.40", "SP", dict(s=0.40, p=0.001)),
    # liquid and ice with a little oxygen left over
    (H2_O2, 8.0, "prob hp p,bar=1 h/r=-1905 o/f=8", "HP", dict(h=-1905.0, p=1.0)),
    (H2_O2, 8.0, "prob hp p,bar=1 h/r=-1950 o/f=8", "HP", dict(h=-1950.0, p=1.0)),
    (H2_O2, 8.0, "prob hp p,bar=1 h/r=-1800 o/f=8", "HP", dict(h=-1800.0, p=1.0)),
])
def test_nearly_all_condensed_water_at_assigned_enthalpy_or_entropy(tmp_path, library, reactants, oxf, prob, kind,
                                                                   state):
    mix = Mixture(tmp_path, library, reactants, oxf)
    report = run(tmp_path, library, [prob, reactants])
    assert not [r for r in report if "CALCULATIONS STOPPED" in r]
    assert int(ix.npt) == 1
    eng = column(1)
    ref = mix.equilibrium(kind, lo=200.0, **state)
    held = {n for n, v in eng["condensed"].items() if v > 0.0}
    assert held and held == {n for n, v in ref["condensed"].items() if v > 0.0}
    # The iteration stops once ln T moves by less than 1e-4; the vapour over ice changes
    # by 8 % per kelvin, so its fraction is held to 1e-4 of itself.
    assert abs(eng["T"] - ref["T"]) <= 0.05, (eng["T"], ref["T"])
    for name, x in ref["X"].items():
        assert abs(eng["X"][name] - x) <= max(2e-6, 1e-4 * x), (name, eng["X"][name], x)
    for name, n in ref["condensed"].items():
        assert eng["condensed"].get(name, 0.0) == pytest.approx(n, rel=1e-4, abs=2e-6), name
    for q in ("h", "s", "wm"):
        assert eng[q] == pytest.approx(ref[q], rel=1e-5), q


def test_ice_melting_at_assigned_entropy_holds_both_phases(tmp_path, library):
    # Between the entropies of ice and of liquid at the melting point: both at that
    # temperature, in the proportion that gives the entropy.
    mix = Mixture(tmp_path, library, WATER_ARGON, 0.0)
    s, p = 0.35, 0.1
    run(tmp_path, library, [f"prob sp p,bar={p:g} s/r={s:g}", WATER_ARGON])
    assert int(ix.npt) == 1
    eng = column(1)
    ice = mix.reference.with_phases({"H2O(cr)"}, eng["T"], p)
    liquid = mix.reference.with_phases({"H2O(L)"}, eng["T"], p)
    m = mix.mass
    x = (s / m - ice["s"]) / (liquid["s"] - ice["s"])
    assert 0.0 < x < 1.0
    assert eng["s"] == pytest.approx(s, rel=1e-5)
    for phase, ref in (("H2O(cr)", ice), ("H2O(L)", liquid)):
        assert eng["condensed"][phase] == pytest.approx((1 - x if phase == "H2O(cr)" else x) * ref["condensed"][phase] * m,
                                                        rel=1e-4)
    assert eng["h"] == pytest.approx(((1 - x) * ice["h"] + x * liquid["h"]) * m, rel=1e-5)


# A point whose estimate fails is tried again from the case's start: a carbon-rich gas
# carried from 3680 K straight to 320 K (where graphite comes in), and a first point
# started from an inserted liquid that cannot stand at 926 K. Graphite added beside the
# heavy hydrocarbons of a gas-only point at 1260 K drives the gas away to nothing: a fresh
# gas phase beside it converges.
@pytest.mark.parametrize("reactants, oxf, p, temperatures, insert, said", [
    ("reac fuel C6H11,2M-4en3yl wt%=100 t,k=298.15 oxid C14H6N6O12 wt%=100 t,k=298.15", 0.141407, 0.00224934,
     (4048.16, 4038.86, 3680.45, 319.751, 223.766), None, " TRY POINT  4 AGAIN FROM A FRESH ESTIMATE (EQLBRM)"),
    ("reac fuel C6H4I2,m wt%=100 t,k=298.15 oxid C8H6O wt%=100 t,k=298.15", 0.221579, 0.663835, (925.774,),
     "H2O2(L)", " TRY POINT  1 AGAIN FROM A FRESH ESTIMATE (EQLBRM)"),
    ("reac fuel C8H10 wt%=100 t,k=298.15 oxid C6H3 wt%=100 t,k=298.15", 4.78707, 0.162801,
     (5893.62, 5762.53, 1259.95, 1014.65, 735.475, 427.066), None,
     " TRY A FRESH GAS PHASE BESIDE  C(gr)          (EQLBRM)"),
])
def test_a_point_that_fails_from_its_estimate_starts_again(tmp_path, library, reactants, oxf, p, temperatures,
                                                          insert, said):
    mix = Mixture(tmp_path, library, reactants, oxf)
    listed = ",".join(f"{t:g}" for t in temperatures)
    report = run(tmp_path, library, [f"prob tp p,bar={p:g} t,k={listed} o/f={oxf:g}", reactants]
                 + ([f"insert {insert}"] if insert else []))
    assert said in report
    assert int(ix.npt) == len(temperatures)
    for k, t in enumerate(temperatures, start=1):
        assert_agrees(k, column(k), mix.equilibrium("TP", t=t, p=p), t)
