"""Sweeps whose points carry a condensed phase into and out of the solution, on the
bundled library: rising and falling temperatures, pressures and mixture ratios at
assigned temperature, enthalpy and entropy, with water (ice, liquid, vapour), graphite
and alumina. Every point must converge and equal Cantera on the species data the engine
loaded for the case."""

import math
import os
import sys

import numpy as np
import pytest

import py_vorel
from conftest import run_case
from vorel import cli

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "equilibrium"))
import cantera_reference as cr  # noqa: E402

ct = pytest.importorskip("cantera")

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CH4_O2 = "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
AL_O2 = "reac fuel Al(cr) wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"

ix, pr, comp = py_vorel.indx, py_vorel.prtout, py_vorel.comp


@pytest.fixture(scope="module")
def library(tmp_path_factory):
    directory = tmp_path_factory.mktemp("bundled")
    cli.compile_library(str(directory))
    return directory / "thermo.lib"


def run(directory, library, lines):
    link = directory / "thermo.lib"
    if not link.exists():
        os.symlink(library, link)
    return run_case(directory, lines + ["end"], read_data=1)


def text(arr, j):
    return arr[j].decode().strip()


def species_data():
    """The species data of the case as the engine holds it."""
    ng, nc, ngc = int(ix.ng), int(ix.nc), int(ix.ngc)
    th = py_vorel.therm
    return ([text(py_vorel.cdata.prod, j) for j in range(1, ngc + 1)], th.coef[:ng].copy(),
            th.cft[:nc].copy(), th.temp[:, :nc].copy(), th.tg.copy())


class Mixture:
    """The mixture of a case at ratio oxf and its Cantera reference on the species data
    the engine selects for it. The reference is built after a single gas-only point of
    the same reactants, while the element rows still hold atom counts; a kilogram for the
    engine (library molecular weights) is `mass` kilograms for Cantera."""

    def __init__(self, directory, library, reactants, oxf):
        run(directory, library, [f"prob tp p,bar=1 t,k=3000 o/f={oxf:g}", reactants])
        nlm = int(ix.nlm)
        assert list(py_vorel.trnp.jcm[:nlm]) == list(ix.jx[:nlm])  # rows still in atoms
        self.data = species_data()
        b0 = [float(b) for b in py_vorel.miscr.b0[:nlm]]
        elements = [cr._cantera_element(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
        self.mass = sum(b * ct.Element(e).weight for b, e in zip(b0, elements))
        self.reference = cr.Reference([b / self.mass for b in b0])

    def equilibrium(self, kind, t=None, p=None, h=None, s=None):
        m = self.mass
        if kind == "TP":
            res = self.reference.equilibrate("TP", t=t, p=p)
        else:
            res = self.on_temperature("h" if kind == "HP" else "s", (h if kind == "HP" else s) / m, p)
        return dict(T=res["T"], X=res["X"], condensed={n: v * m for n, v in res["condensed"].items()},
                    h=res["h"] * m, s=res["s"] * m, wm=res["wm"] / m)


    def on_temperature(self, prop, target, p, lo=250.0, hi=2500.0):
        """The equilibrium at p whose h/R or s/R is the target, by regula falsi (Illinois)
        on T over [lo, hi]: both rise with T, and across a phase change, where their slope
        jumps, a secant step from one side can stall."""
        def f(t):
            return self.reference.equilibrate("TP", t=t, p=p)[prop] - target

        f_lo, f_hi = f(lo), f(hi)
        assert f_lo < 0.0 < f_hi
        side = 0
        while hi - lo > 1e-7:
            t = (lo * f_hi - hi * f_lo) / (f_hi - f_lo)
            v = f(t)
            if v == 0.0 or abs(v) <= 1e-12 * abs(target):
                lo = hi = t
                break
            if v < 0.0:
                lo, f_lo = t, v
                if side == -1:
                    f_hi *= 0.5
                side = -1
            else:
                hi, f_hi = t, v
                if side == 1:
                    f_lo *= 0.5
                side = 1
        return self.reference.equilibrate("TP", t=0.5 * (lo + hi), p=p)


def column(k):
    """Point k (1-based) of the last page: T, gas mole fractions, condensed moles per
    kilogram by name, h/R, s/R, molecular weight."""
    ng, ngc = int(ix.ng), int(ix.ngc)
    en = comp.en[:, k - 1]
    names = [text(py_vorel.cdata.prod, j) for j in range(1, ngc + 1)]
    gas = en[:ng].sum()
    condensed = {}
    for j in range(ng, ngc):
        condensed[names[j]] = condensed.get(names[j], 0.0) + en[j]
    return dict(T=pr.ttt[k - 1], X={names[j]: en[j] / gas for j in range(ng)}, condensed=condensed,
                h=pr.hsum[k - 1], s=pr.ssum[k - 1], wm=pr.wm[k - 1])


def close(got, want, what):
    """Mole fractions and condensed moles: 2e-6 absolute, and 1e-4 relative above 1e-3."""
    assert abs(got - want) <= 2e-6, (what, got, want)
    if want > 1e-3:
        assert abs(got - want) <= 1e-4 * want, (what, got, want)


def assert_agrees(k, eng, ref, assigned_t):
    if assigned_t is not None:
        assert eng["T"] == assigned_t
    else:
        assert abs(eng["T"] - ref["T"]) <= 0.05, (k, eng["T"], ref["T"])
    for name, x in ref["X"].items():
        close(eng["X"][name], x, (k, name))
    for name, n in eng["condensed"].items():
        close(n, ref["condensed"].get(name, 0.0), (k, name))
    for name, n in ref["condensed"].items():
        close(eng["condensed"].get(name, 0.0), n, (k, name))
    for q in ("h", "s", "wm"):
        assert math.isclose(eng[q], ref[q], rel_tol=1e-5, abs_tol=1e-6), (k, q, eng[q], ref[q])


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
