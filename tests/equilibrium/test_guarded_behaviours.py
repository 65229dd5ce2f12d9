"""Behaviours of the equilibrium iteration that show only in a few results: charged
species kept at trace levels, the route to a solid and its liquid held at the melting
point, amounts below the trace value carried into the results, and convergence judged
on the corrections of the species themselves. Each is checked through the results it
gives, against Cantera on the species data the engine loaded."""

import math

import pytest

import py_vorel

pytest.importorskip("thermochem")
pytest.importorskip("cantera")
from support import cantera_reference as cr  # noqa: E402

from support import bundled as bs  # noqa: E402

AIR_IONS = (["N", "O", "E"],
            ["N2", "O2", "NO", "N", "O", ("e-", "ELECTRON"), "NO+", "O2-", "O-", "O2+", "NO2", "N2O"],
            {"N2": 79, "O2": 21})
CHON = (["C", "H", "O", "N"],
        ["CH4", "CO", "CO2", "H2O", "H2", "O2", "N2", "NO", "OH", "H", "O", "N", "HO2", "NO2", "N2O", "C"],
        {"CH4": 1, "O2": 2, "N2": 7.52})
CHARGED = ["e-", "NO+", "O2-", "O-", "O2+"]


def load(system):
    elements, gases, moles = system
    cr.load_species(elements, [cr.burcat_species(*g) if isinstance(g, tuple) else cr.burcat_species(g)
                               for g in gases])
    b0 = cr.element_totals(moles)
    cr.set_mixture(b0)
    py_vorel.miscl.ions[()] = int(elements[-1] == "E")
    return cr.Reference(b0)


@pytest.fixture
def trace():
    """Sets miscr.trace for one test and clears it afterwards."""
    yield lambda value: py_vorel.miscr.trace.__setitem__((), value)
    py_vorel.miscr.trace[()] = 0.0


def solve_tp(t, p):
    cr.seed_estimate()
    cr.set_point("TP", t=t, p=p)
    py_vorel.eqlbrm()
    assert py_vorel.indx.npt == 1 and py_vorel.miscr.tt == t
    return cr.engine_result()


def test_ions_at_trace_levels_stay_in_the_solution(trace):
    # A cold point drops the electron element; the next one, at 2500 K, starts with the
    # charged species re-seeded at the ordinary presence threshold. Their equilibrium
    # amounts lie between 1e-14 and 1e-9, below that threshold: only the wider threshold
    # of charged species keeps them (and the electron element) until the trace cutoff
    # takes over.
    reference = load(AIR_IONS)
    trace(1e-15)
    solve_tp(1500.0, 1.0)
    assert py_vorel.misci.lsave == 2
    en = py_vorel.comp.en
    en[:, 1] = en[:, 0]
    py_vorel.indx.npt[()] = 2
    py_vorel.miscr.tt[()] = 2500.0
    py_vorel.eqlbrm()
    assert py_vorel.indx.npt == 2 and py_vorel.miscr.tt == 2500.0
    assert py_vorel.misci.lsave == 3  # the electron element stayed
    ng = int(py_vorel.indx.ng)
    x = en[:ng, 1] / en[:ng, 1].sum()
    ref = reference.equilibrate("TP", t=2500.0, p=1.0)
    for name in CHARGED:
        value = x[[cr._text(py_vorel.cdata.prod, j) for j in range(1, ng + 1)].index(name)]
        assert 1e-15 < ref["X"][name] < 1e-8, name
        assert value == pytest.approx(ref["X"][name], rel=1e-3, abs=0.0), name


def test_amounts_below_the_trace_value_are_carried_into_the_results(trace):
    # Species far below the trace value are absent while the point iterates; their ln
    # moles converge all the same and give their amounts at the end.
    reference = load(CHON)
    trace(1e-15)
    eng = solve_tp(1200.0, 1.0)
    ref = reference.equilibrate("TP", t=1200.0, p=1.0)
    below = {n: x for n, x in ref["X"].items() if 1e-40 < x < 1e-15}
    assert set(below) == {"N", "CH4", "C"}
    for name, x in below.items():
        assert eng["X"][name] == pytest.approx(x, rel=1e-3, abs=0.0), name


# Dissociated air at low pressure: the last correction of the potentials is still large
# enough that stopping one pass early leaves O and N2 off by several 1e-6.
@pytest.mark.parametrize("p", [0.01, 0.03])
def test_convergence_is_judged_on_the_species(p):
    reference = load(AIR_IONS)
    eng = solve_tp(4000.0, p)
    ref = reference.equilibrate("TP", t=4000.0, p=p)
    for name, x in ref["X"].items():
        assert abs(eng["X"][name] - x) <= 2e-6, (name, eng["X"][name], x)
        if x > 1e-3:
            assert eng["X"][name] == pytest.approx(x, rel=1e-4), name


# ---------------------------------------------------------------- melting point


@pytest.fixture(scope="module")
def library(tmp_path_factory):
    return bs.compiled_library(tmp_path_factory)


def trace_lines(report, ratio):
    """The lines of the iteration trace of a mixture ratio: from the trace header after
    the ratio's mixture table to the heading of its column."""
    i = report.index(f" O/F = {ratio:10.6f}")
    i = next(n for n in range(i, len(report)) if report[n].startswith(" POINT ITN"))
    j = next(n for n in range(i, len(report)) if "THERMODYNAMIC EQUILIBRIUM" in report[n])
    return [r for r in report[i + 1:j] if r.strip()]


def fixed_phase_derivatives(reference, phase, t, p):
    """cp/R, (dlnV/dlnT)p and (dlnV/dlnP)t of the equilibrium with only `phase` offered,
    by central differences of Cantera equilibria (V the gas volume, as the engine's)."""
    dt, f = 2e-3, 1e-4
    up, dn = reference.with_phases([phase], t + dt, p), reference.with_phases([phase], t - dt, p)
    cp = (up["h"] - dn["h"]) / (2 * dt)
    dlvtp = (up["lnv"] - dn["lnv"]) / (math.log(t + dt) - math.log(t - dt))
    up, dn = reference.with_phases([phase], t, p * (1 + f)), reference.with_phases([phase], t, p * (1 - f))
    dlvpt = (up["lnv"] - dn["lnv"]) / (math.log(1 + f) - math.log(1 - f))
    return cp, dlvtp, dlvpt


def test_melting_point_hold_is_reached_without_a_phase_switch(tmp_path, library):
    # The second ratio starts from the first one's liquid water (283 K), which converges
    # 7 K below its range, within reach of the ice next to it: ice joins and the two are
    # held together at the melting point straight away, without first trading the
    # liquid for ice.
    h = -1725.0
    mix = bs.Mixture(tmp_path, library, bs.H2_O2, 3.85)
    report = bs.run(tmp_path, library, [f"prob hp p,bar=1 h/r={h:g} t,k=280 o/f=4,3.85", bs.H2_O2,
                                        "insert H2O(L)"])
    assert not [r for r in report if "CALCULATIONS STOPPED" in r]
    lines = trace_lines(report, 3.85)
    converged = [float(r[9:21]) for r in lines if r[:4] == "   1"]
    assert [r if r[:4] != "   1" else "T" for r in lines] == ["T", " ADD  H2O(cr)        ", "T"], lines
    assert 273.15 - 50.0 < converged[0] < 273.15  # the liquid converged below its range
    ice, liquid = (next(j for j in range(1, int(bs.ix.ngc) + 1) if bs.text(py_vorel.cdata.prod, j) == n)
                   for n in ("H2O(cr)", "H2O(L)"))
    assert (py_vorel.misci.jsol, py_vorel.misci.jliq) == (ice, liquid)

    ref = mix.reference
    t_melt = ref.gibbs_crossing("H2O(cr)", "H2O(L)", 260.0, 290.0)
    eng = bs.column(1)
    assert abs(eng["T"] - t_melt) <= 0.05
    m = mix.mass
    solid, melt = ref.with_phases(["H2O(cr)"], t_melt, 1.0), ref.with_phases(["H2O(L)"], t_melt, 1.0)
    water = solid["condensed"]["H2O(cr)"] * m
    melted = (h / m - solid["h"]) / (melt["h"] - solid["h"])  # the enthalpy balance
    bs.close(eng["condensed"]["H2O(L)"], melted * water, "H2O(L)")
    bs.close(eng["condensed"]["H2O(cr)"], (1.0 - melted) * water, "H2O(cr)")
    for name, x in solid["X"].items():
        bs.close(eng["X"][name], x, name)
    assert eng["h"] == pytest.approx(h, rel=1e-5)
    # The derivatives are those of the merged phase, the ice, at the melting point.
    cp, dlvtp, dlvpt = fixed_phase_derivatives(ref, "H2O(cr)", t_melt, 1.0)
    pr = py_vorel.prtout
    assert pr.cpr[0] == pytest.approx(cp * m, rel=5e-3)
    assert pr.dlvtp[0] == pytest.approx(dlvtp, rel=5e-3)
    assert pr.dlvpt[0] == pytest.approx(dlvpt, rel=5e-3)
    assert pr.gammas[0] == pytest.approx(-1.0 / pr.dlvpt[0], rel=1e-12)
