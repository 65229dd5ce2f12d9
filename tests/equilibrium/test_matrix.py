"""The Newton system of the free-energy minimisation for a small H/O mixture, against the
system assembled here from its sums: element potentials, condensed moles, ln n, ln T."""

import numpy as np
import pytest

import py_vorel as v

# Gases H, H2, O, O2, OH, H2O and HO2 (absent: n = 0), then liquid water.
ATOMS = np.array([[1, 2, 0, 0, 1, 2, 1, 2],
                  [0, 0, 1, 2, 1, 1, 2, 1]], dtype=float)
NG = 7
ABSENT = 6  # HO2, 0-based
POINT = 2   # column of comp.en under way


def flags(tp=0, hp=0, sp=0, vol=0, convg=0, pderiv=0):
    v.miscl.tp[()] = tp
    v.miscl.hp[()] = hp
    v.miscl.sp[()] = sp
    v.miscl.vol[()] = vol
    v.miscl.convg[()] = convg
    v.miscl.pderiv[()] = pderiv


@pytest.fixture
def mixture():
    """Loads the mixture (p = 0 or 1 condensed species) and returns what the system is
    assembled from."""
    def load(p):
        rng = np.random.default_rng(11)
        n = np.array([2e-3, 1.5e-2, 1e-3, 4e-3, 6e-3, 3.5e-2, 0.0, 1.2e-2])
        h = rng.uniform(-40.0, 10.0, 8)
        s = rng.uniform(10.0, 30.0, 8)
        h[ABSENT], s[ABSENT] = 5e3, -5e3  # would show wherever HO2 leaked in
        enln = np.log(np.where(n > 0, n, 1.0))
        enln[ABSENT] = -25.0
        ngc = NG + 1
        v.indx.nlm[()] = 2
        v.indx.ng[()] = NG
        v.indx.ngc[()] = ngc
        v.indx.npr[()] = p
        v.indx.jcond[0] = ngc
        v.indx.npt[()] = POINT
        v.miscr.a[:] = 0.0
        v.miscr.a[:2, :ngc] = ATOMS
        v.comp.en[:] = 0.0
        v.comp.en[:ngc, POINT - 1] = n
        v.comp.enln[:] = 0.0
        v.comp.enln[:NG] = enln[:NG]
        v.therm.h0[:] = 0.0
        v.therm.s[:] = 0.0
        v.therm.h0[:ngc] = h
        v.therm.s[:ngc] = s
        v.therm.mu[:] = -1.0
        enn = 0.074
        v.comp.enn[()] = enn
        v.comp.sumn[()] = n[:NG].sum()
        v.miscr.tm[()] = np.log(10.0 / enn)
        v.therm.cpsum[()] = 0.37
        v.miscr.b0[:2] = [0.08, 0.05]
        v.miscr.tt[()] = 2800.0
        v.miscr.hsub0[()] = -1500.0
        v.miscr.s0[()] = 2.1
        v.miscr.g[:] = np.nan  # everything read must have been set
        return dict(n=n, h=h, s=s, enln=enln, p=p, enn=enn, sumn=n[:NG].sum(),
                    tm=np.log(10.0 / enn), cpsum=0.37, b0=np.array([0.08, 0.05]), tt=2800.0,
                    hsub0=-1500.0, s0=2.1)
    return load


def assembled(d, kind, converged=False, pderiv=False):
    """The system of the kind (0-based rows and columns) and its order."""
    p, m = d["p"], 2
    c = m + p
    q1, q2 = c, c + 1
    gas = np.arange(NG)
    mu_gas = d["h"][:NG] - d["s"][:NG] + d["enln"][:NG] + d["tm"]
    present = gas[d["n"][:NG] != 0]
    a, nj, hj, muj = ATOMS[:, present], d["n"][present], d["h"][present], mu_gas[present]
    snj = nj * (hj - muj)
    ac = ATOMS[:, NG:NG + p]
    nc, hc, sc = d["n"][NG:NG + p], d["h"][NG:NG + p], d["s"][NG:NG + p]
    muc = hc - sc
    enn, sumn = d["enn"], d["sumn"]
    hsum = (nj * hj).sum() + (nc * hc).sum()

    g = np.zeros((q2 + 1, q2 + 2))
    g[:m, :m] = (a * nj) @ a.T
    g[:m, m:c] = ac
    g[:m, q1] = a @ nj
    g[:m, q2] = a @ (nj * hj)
    g[m:c, q2] = hc
    g[q1, q1] = sumn - enn
    g[q1, q2] = (nj * hj).sum()
    g[q2, q2] = (nj * hj * hj).sum() + d["cpsum"]
    g[:q2 + 1, :q2 + 1] = np.triu(g[:q2 + 1, :q2 + 1]) + np.triu(g[:q2 + 1, :q2 + 1], 1).T
    rhs = np.zeros(q2 + 1)
    rhs[:m] = d["b0"] - a @ nj - ac @ nc + a @ (nj * muj)
    rhs[m:c] = muc
    rhs[q1] = enn - sumn + (nj * muj).sum()
    rhs[q2] = (nj * hj * muj).sum() + d["hsub0"] / d["tt"] - hsum

    if converged:
        if pderiv:
            g[:c, q2] = g[:c, q1]
            g[q1, q2] = enn
        return g[:q2 + 1, :q2 + 1], q2 + 1
    if kind in ("tp", "tv"):
        g[:q1 + 1, q2] = rhs[:q1 + 1]
        if kind == "tp":
            return g[:q1 + 1, :q2 + 1], q1 + 1
        g[:c, q1] = rhs[:c]
        return g[:c, :c + 1], c
    if kind in ("sp", "sv"):
        g[q2, :m] = a @ snj
        g[q2, m:c] = sc
        g[q2, q1] = snj.sum()
        g[q2, q2] = (hj * snj).sum() + d["cpsum"]
        s_total = (sc * nc).sum() + snj.sum()
        rhs[q2] = (muj * snj).sum() + d["s0"] + enn - sumn - s_total
    g[:, q2 + 1] = rhs
    if kind in ("hp", "sp"):
        return g, q2 + 1
    # Constant volume: ln T in column q1 (ln n follows it), right-hand side in column q2.
    u = g.copy()
    u[:c, q1] = g[:c, q2] - g[:c, q1]
    u[q1, :c] = g[q2, :c] - g[q1, :c]
    u[q1, q1] = g[q2, q2] - g[q1, q2] - g[q2, q1]
    u[:c, q2] = rhs[:c]
    u[q1, q2] = rhs[q2] - rhs[q1] + (enn if kind == "uv" else 0.0)
    return u[:q1 + 1, :q2 + 1], q1 + 1


KINDS = {"tp": dict(tp=1), "tv": dict(tp=1, vol=1), "hp": dict(hp=1), "sp": dict(sp=1),
         "uv": dict(hp=1, vol=1), "sv": dict(sp=1, vol=1)}


def check_system(want, order):
    assert v.misci.imat == order
    rows, cols = want.shape
    got = v.miscr.g[:rows, :cols]
    np.testing.assert_allclose(got, want, rtol=1e-12, atol=1e-12 * np.abs(want).max())


@pytest.mark.parametrize("p", [0, 1])
@pytest.mark.parametrize("kind", list(KINDS))
def test_iterating_system(mixture, kind, p):
    d = mixture(p)
    flags(**KINDS[kind])
    v.matrix()
    want, order = assembled(d, kind)
    check_system(want, order)
    assert v.misci.iq1 == 2 + p + 1


@pytest.mark.parametrize("pderiv", [0, 1])
@pytest.mark.parametrize("kind", list(KINDS))
def test_converged_system(mixture, kind, pderiv):
    d = mixture(1)
    flags(**KINDS[kind], convg=1, pderiv=pderiv)
    v.matrix()
    want, order = assembled(d, kind, converged=True, pderiv=bool(pderiv))
    check_system(want, order)
    # The mixture's H/RT over every species in the solution.
    hsum = (d["n"] * d["h"]).sum()
    assert v.prtout.hsum[POINT - 1] == pytest.approx(hsum, rel=1e-13)


def test_potentials_of_every_gas_and_condensed_species(mixture):
    d = mixture(1)
    flags(hp=1)
    v.matrix()
    mu = d["h"] - d["s"]
    mu[:NG] += d["enln"][:NG] + d["tm"]
    np.testing.assert_allclose(v.therm.mu[:NG + 1], mu, rtol=1e-14)
    assert v.therm.mu[ABSENT] == pytest.approx(5e3 + 5e3 - 25.0 + d["tm"], rel=1e-14)


@pytest.mark.parametrize("kind, size", [("hp", 4), ("sp", 3), ("tp", 3)])
def test_symmetric_blocks(mixture, kind, size):
    mixture(0)
    flags(**KINDS[kind])
    v.matrix()
    g = v.miscr.g[:size, :size]
    np.testing.assert_array_equal(g, g.T)
    if kind == "sp":
        assert not np.array_equal(v.miscr.g[:4, :4], v.miscr.g[:4, :4].T)


def test_without_condensed_species_sizes(mixture):
    mixture(0)
    flags(tp=1)
    v.matrix()
    assert (v.misci.imat, v.misci.iq1) == (3, 3)
    flags(hp=1)
    v.matrix()
    assert (v.misci.imat, v.misci.iq1) == (4, 3)


@pytest.mark.parametrize("npr, kind, built", [(28, "hp", 50), (28, "tp", 49), (29, "hp", 0),
                                              (29, "tp", 0)])
def test_system_larger_than_the_matrix_is_not_built(npr, kind, built):
    """20 elements and npr condensed species: m+p+2 rows must fit in 50."""
    v.indx.nlm[()] = 20
    v.indx.ng[()] = 1
    v.indx.npr[()] = npr
    v.indx.ngc[()] = 1 + npr
    v.indx.jcond[:npr] = np.arange(2, 2 + npr)
    v.indx.npt[()] = 1
    v.miscr.a[:] = 0.0
    v.miscr.a[:, : 1 + npr] = 1.0
    v.comp.en[:] = 0.0
    v.comp.en[: 1 + npr, 0] = 0.01
    v.comp.enln[:] = np.log(0.01)
    v.misci.imat[()] = -5
    v.miscr.g[:] = 123.0
    flags(**KINDS[kind])
    v.matrix()
    assert v.misci.imat == built
    if built == 0:
        assert np.all(v.miscr.g == 123.0)
