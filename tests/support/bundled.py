"""Cases on the bundled species library with a Cantera reference built on the species
data the engine selects for them: the library compiled once per module, runs through the
driver, the results of a column and their comparison with the reference."""

import math
import os

import py_vorel
from support import cantera_reference as cr
from support import run_case
from vorel import cli

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
CH4_O2 = "reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"
AL_O2 = "reac fuel Al(cr) wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"

ix, pr, comp = py_vorel.indx, py_vorel.prtout, py_vorel.comp


def compiled_library(tmp_path_factory):
    """The bundled library compiled into a directory of its own; the path of thermo.lib."""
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
        import cantera as ct

        self.mass = sum(b * ct.Element(e).weight for b, e in zip(b0, elements))
        self.reference = cr.Reference([b / self.mass for b in b0])

    def equilibrium(self, kind, t=None, p=None, h=None, s=None, lo=250.0):
        m = self.mass
        if kind == "TP":
            res = self.reference.equilibrate("TP", t=t, p=p)
        else:
            res = self.on_temperature("h" if kind == "HP" else "s", (h if kind == "HP" else s) / m, p, lo=lo)
        return dict(T=res["T"], X=res["X"], condensed={n: v * m for n, v in res["condensed"].items()},
                    h=res["h"] * m, s=res["s"] * m, wm=res["wm"] / m)

    def on_temperature(self, prop, target, p, lo=250.0, hi=2500.0):
        """The equilibrium at p whose h/R or s/R is the target, bracketed on T over [lo, hi]."""
        res = cr.on_temperature(self.reference, prop, target, p, lo, hi)
        assert res is not None, (prop, target, p, lo, hi)
        return res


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
