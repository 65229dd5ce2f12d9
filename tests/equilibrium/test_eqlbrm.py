"""The equilibrium of one point, driven on its own: the species data of the Burcat
database loaded as species selection would, the mixture and the starting estimate set as
the mixture set-up and the driver would, and every converged point checked against
Cantera equilibria of exactly the same species data."""


import pytest

import py_vorel

pytest.importorskip("thermochem")
from support import cantera_reference as cr  # noqa: E402

# Systems: elements, gases, condensed phases (Burcat formula keys where the engine
# name differs), and the reactant mixture by moles.
SYSTEMS = {
    "HO": (["H", "O"], ["H2", "O2", "H2O", "OH", "H", "O", "HO2", "H2O2"], [], {"H2": 2, "O2": 1}),
    "CHON": (["C", "H", "O", "N"],
             ["CH4", "CO", "CO2", "H2O", "H2", "O2", "N2", "NO", "OH", "H", "O", "N", "HO2", "NO2", "N2O", "C"],
             [], {"CH4": 1, "O2": 2, "N2": 7.52}),
    "CHO_rich": (["C", "H", "O"], ["CH4", "CO", "CO2", "H2O", "H2", "O2", "OH", "H", "O", "C"],
                 [("C(gr)", "C(GR)")], {"CH4": 1, "O2": 0.5}),
    "CHO_lean": (["C", "H", "O"], ["CH4", "CO", "CO2", "H2O", "H2", "O2", "OH", "H", "O", "C"],
                 [("C(gr)", "C(GR)")], {"CH4": 1, "O2": 2}),
    "water": (["H", "O"], ["H2", "O2", "H2O", "OH", "H", "O", "HO2"], ["H2O(s)", "H2O(L)"], {"H2": 1, "O2": 1}),
    "alumina": (["AL", "O"], ["AL", "ALO", "ALO2", "AL2O", "AL2O2", "O2", "O", "Al2O3"],
                ["AL2O3(S)", "AL2O3(L)"], {"AL": 2, "O2": 2}),
    "air_ions": (["N", "O", "E"],
                 ["N2", "O2", "NO", "N", "O", ("e-", "ELECTRON"), "NO+", "O2-", "O-", "O2+", "NO2", "N2O"],
                 [], {"N2": 79, "O2": 21}),
}


def record(entry):
    return cr.burcat_species(*entry) if isinstance(entry, tuple) else cr.burcat_species(entry)


def load(system):
    """Loads a system into the engine; returns its element totals."""
    elements, gases, condensed, moles = SYSTEMS[system]
    cr.load_species(elements, [record(g) for g in gases], [record(c) for c in condensed])
    b0 = cr.element_totals(moles)
    cr.set_mixture(b0)
    py_vorel.miscl.ions[()] = int(elements[-1] == "E")
    return b0


def species_number(name):
    for j in range(1, int(py_vorel.indx.ngc) + 1):
        if py_vorel.cdata.prod[j].decode().strip() == name:
            return j
    raise KeyError(name)


def solve(kind, **state):
    cr.seed_estimate()
    cr.set_point(kind, **state)
    py_vorel.eqlbrm()
    return cr.engine_result()


def assert_point_agrees(eng, ref, reference, kind):
    """The engine's converged point against Cantera's, with the tolerances of the
    validation: T 0.05 K (states without assigned T), mole fractions 2e-6 absolute and
    1e-4 relative above 1e-3, condensed moles per kg likewise, h, s and M 1e-5 relative,
    the derivatives 0.5 % against central differences of Cantera equilibria."""
    assert py_vorel.indx.npt == 1 and eng["T"] > 0
    if kind[0] != "T":
        assert eng["T"] == pytest.approx(ref["T"], abs=0.05)
    for name, x in ref["X"].items():
        assert abs(eng["X"][name] - x) <= 2e-6, name
        if x > 1e-3:
            assert eng["X"][name] == pytest.approx(x, rel=1e-4), name
    for name, moles in eng["condensed"].items():
        expected = ref["condensed"].get(name, 0.0)
        assert abs(moles - expected) <= 2e-6, name
        if expected > 1e-3:
            assert moles == pytest.approx(expected, rel=1e-4), name
    assert eng["P"] == pytest.approx(ref["P"], rel=1e-5)
    assert eng["h"] == pytest.approx(ref["h"], rel=1e-5, abs=1e-6)
    assert eng["s"] == pytest.approx(ref["s"], rel=1e-5)
    assert eng["wm"] == pytest.approx(ref["wm"], rel=1e-5)
    d = reference.derivatives(eng["T"], eng["P"])
    for q in ("cp", "dlvtp", "dlvpt", "gammas"):
        assert eng[q] == pytest.approx(d[q], rel=5e-3), q


@pytest.fixture
def ct():
    return pytest.importorskip("cantera")


# Assigned states: the target of each kind comes from a Cantera state of the same data
# (reactants at 298.15 K, or an equilibrium at another point), never from the engine.
def targets(reference, system, kind, case):
    moles = SYSTEMS[system][3]
    if kind == "TP":
        return dict(t=case["t"], p=case["p"])
    if kind == "HP":
        h, _ = reference.reactants(moles, case.get("t0", 298.15), case["p"])
        return dict(p=case["p"], h=h)
    other = reference.equilibrate("TP", t=case["t0"], p=case["p0"])
    v = 1e5 * other["ngas"] * cr.RR * case["t0"] / (case["p0"] * 1e5)  # engine volume unit
    if kind == "SP":
        return dict(p=case["p"], s=other["s"])
    if kind == "TV":
        return dict(t=case["t"], v=v)
    if kind == "UV":
        return dict(v=v, h=other["h"] - other["ngas"] * case["t0"])
    if kind == "SV":
        return dict(v=v * case["expand"], s=other["s"])
    raise ValueError(kind)


CASES = [
    ("HO", "TP", dict(t=3000.0, p=1.0)),
    ("HO", "TP", dict(t=3000.0, p=100.0)),
    ("HO", "HP", dict(p=1.0, t0=600.0)),
    ("HO", "SP", dict(p=1.0, t0=3200.0, p0=20.0)),
    ("HO", "TV", dict(t=3000.0, t0=3000.0, p0=10.0)),
    ("HO", "UV", dict(t0=3500.0, p0=10.0)),
    ("HO", "SV", dict(t0=3000.0, p0=10.0, expand=3.0)),
    ("CHON", "HP", dict(p=1.0)),
    ("CHON", "TP", dict(t=2000.0, p=10.0)),
    ("CHON", "SP", dict(p=1.0, t0=2200.0, p0=30.0)),
    ("CHO_rich", "TP", dict(t=1000.0, p=1.0)),
    ("water", "TP", dict(t=300.0, p=1.0)),
    ("water", "TP", dict(t=250.0, p=1.0)),
    ("alumina", "TP", dict(t=3000.0, p=1.0)),
    ("alumina", "TP", dict(t=2000.0, p=1.0)),
    ("alumina", "TP", dict(t=800.0, p=1.0)),
    ("alumina", "HP", dict(p=1.0)),
    # by volume with a condensed phase: the reference searches the pressure
    ("alumina", "TV", dict(t=1800.0, t0=2000.0, p0=1.0)),
    ("air_ions", "TP", dict(t=5000.0, p=1.0)),
    ("air_ions", "TP", dict(t=8000.0, p=0.1)),
    ("air_ions", "TP", dict(t=1500.0, p=1.0)),
    ("air_ions", "HP", dict(p=0.5, t0=4000.0)),
]


@pytest.mark.parametrize("system, kind, case", CASES, ids=[f"{s}-{k}-{i}" for i, (s, k, _) in enumerate(CASES)])
def test_point_agrees_with_cantera(ct, system, kind, case):
    b0 = load(system)
    reference = cr.Reference(b0)
    state = targets(reference, system, kind, case)
    eng = solve(kind, **state)
    ref = reference.equilibrate(kind, **state)
    assert_point_agrees(eng, ref, reference, kind)
    # Whatever happened to the active elements, the count at entry is back.
    assert py_vorel.indx.nlm == len(SYSTEMS[system][0])


def test_cold_ionized_mixture_drops_the_electron(ct):
    b0 = load("air_ions")
    eng = solve("TP", t=1500.0, p=1.0)
    assert py_vorel.misci.lsave == 2 and py_vorel.indx.nlm == 3
    charged = [species_number(n) for n in ("e-", "NO+", "O2-", "O-", "O2+")]
    assert all(py_vorel.comp.en[j - 1, 0] == 0.0 for j in charged)
    ref = cr.Reference(b0).equilibrate("TP", t=1500.0, p=1.0)
    assert ref["X"]["e-"] < 1e-12  # Cantera agrees that the charges are negligible
    assert eng["X"]["NO"] == pytest.approx(ref["X"]["NO"], rel=1e-4)


def test_next_point_starts_from_the_previous_one(ct):
    """A second point in column 2 from the composition of column 1, with the components
    and the electron element as the first point left them."""
    b0 = load("air_ions")
    solve("TP", t=1500.0, p=1.0)  # ends with the electron eliminated (lsave = 2)
    en = py_vorel.comp.en
    en[:, 1] = en[:, 0]
    py_vorel.indx.npt[()] = 2
    py_vorel.miscr.tt[()] = 6000.0
    py_vorel.miscr.pp[()] = 1.0
    py_vorel.eqlbrm()
    assert py_vorel.indx.npt == 2 and py_vorel.miscr.tt == 6000.0
    ng = int(py_vorel.indx.ng)
    names = [py_vorel.cdata.prod[j].decode().strip() for j in range(1, ng + 1)]
    x = en[:ng, 1] / en[:ng, 1].sum()
    ref = cr.Reference(b0).equilibrate("TP", t=6000.0, p=1.0)
    for name, value in zip(names, x):
        assert abs(value - ref["X"][name]) <= 2e-6, name
    assert ref["X"]["e-"] > 1e-5  # the charged species did come back
    assert py_vorel.prtout.ttt[1] == 6000.0


def test_condensed_species_with_negative_moles_is_removed(ct):
    b0 = load("CHO_lean")
    graphite = species_number("C(gr)")
    cr.seed_estimate()
    ix = py_vorel.indx
    ix.npr[()] = 1
    ix.jcond[0] = graphite + 1  # the entry above 1000 K: moved to the one reaching T
    py_vorel.comp.en[graphite, 0] = 0.01
    cr.set_point("TP", t=900.0, p=1.0)
    py_vorel.eqlbrm()
    eng = cr.engine_result()
    assert ix.npr == 0 and py_vorel.comp.en[graphite - 1:graphite + 1, 0].tolist() == [0.0, 0.0]
    ref = cr.Reference(b0).equilibrate("TP", t=900.0, p=1.0)
    assert ref["condensed"] == {} or max(ref["condensed"].values()) < 1e-12
    for name, x in ref["X"].items():
        assert abs(eng["X"][name] - x) <= 2e-6, name


def test_phase_at_entry_follows_the_assigned_temperature(ct):
    """Ice inserted at 300 K becomes the liquid; at 3000 K, above every phase of the
    substance, the species is dropped."""
    b0 = load("water")
    ice, liquid = species_number("H2O(s)"), species_number("H2O(L)")
    reference = cr.Reference(b0)
    for t, present in [(300.0, liquid), (3000.0, None)]:
        cr.seed_estimate()
        py_vorel.indx.npr[()] = 1
        py_vorel.indx.jcond[0] = ice
        py_vorel.comp.en[ice - 1, 0] = 0.02
        cr.set_point("TP", t=t, p=1.0)
        py_vorel.eqlbrm()
        eng = cr.engine_result()
        listed = list(py_vorel.indx.jcond[: int(py_vorel.indx.npr)])
        assert listed == ([present] if present else [])
        ref = reference.equilibrate("TP", t=t, p=1.0)
        assert_point_agrees(eng, ref, reference, "TP")
    assert py_vorel.miscl.gonly == 1  # no condensed species left in the solution


def test_solid_and_liquid_held_at_the_melting_point(ct):
    """An assigned enthalpy between those of ice and of liquid water at the melting point:
    the liquid (inserted) converges below its range, the solid and the liquid are held
    together, and the point settles where their Gibbs energies cross, split by the
    enthalpy balance."""
    b0 = load("water")
    reference = cr.Reference(b0)
    t_melt = reference.gibbs_crossing("H2O(s)", "H2O(L)", 260.0, 290.0)
    ice_state = reference.with_phases(["H2O(s)"], t_melt, 1.0)
    liquid_state = reference.with_phases(["H2O(L)"], t_melt, 1.0)
    h = 0.4 * ice_state["h"] + 0.6 * liquid_state["h"]
    ice, liquid = species_number("H2O(s)"), species_number("H2O(L)")
    cr.seed_estimate()
    py_vorel.indx.npr[()] = 1
    py_vorel.indx.jcond[0] = liquid
    py_vorel.comp.en[liquid - 1, 0] = 0.02
    cr.set_point("HP", p=1.0, h=h)
    py_vorel.eqlbrm()
    eng = cr.engine_result()
    assert py_vorel.indx.npt == 1
    assert (py_vorel.misci.jsol, py_vorel.misci.jliq) == (ice, liquid)
    assert sorted(py_vorel.indx.jcond[:2]) == [ice, liquid] and py_vorel.indx.npr == 2
    assert eng["T"] == pytest.approx(t_melt, abs=0.05)
    water = ice_state["condensed"]["H2O(s)"]
    assert eng["condensed"]["H2O(L)"] == pytest.approx(0.6 * water, rel=1e-3)
    assert eng["condensed"]["H2O(s)"] + eng["condensed"]["H2O(L)"] == pytest.approx(water, rel=1e-4)
    for name, x in ice_state["X"].items():
        assert abs(eng["X"][name] - x) <= 2e-6, name
    assert eng["h"] == pytest.approx(h, rel=1e-5)
    assert eng["gammas"] == pytest.approx(-1.0 / eng["dlvpt"], rel=1e-12)


def test_singular_system_recovers(ct):
    """Without any oxygen-bearing gas in the estimate the oxygen row is empty: the system
    is singular, the absent gases come back at 1e-6 and the point converges."""
    b0 = load("HO")
    cr.seed_estimate()
    en, enln = py_vorel.comp.en, py_vorel.comp.enln
    for name in ("O2", "H2O", "OH", "O", "HO2", "H2O2"):
        j = species_number(name)
        en[j - 1, 0] = 0.0
        enln[j - 1] = -30.0
    cr.set_point("TP", t=3000.0, p=1.0)
    py_vorel.eqlbrm()
    eng = cr.engine_result()
    reference = cr.Reference(b0)
    assert_point_agrees(eng, reference.equilibrate("TP", t=3000.0, p=1.0), reference, "TP")


def test_trace_species_carry_their_amounts(ct):
    b0 = load("CHON")
    py_vorel.miscr.trace[()] = 1e-15
    eng = solve("TP", t=1200.0, p=1.0)
    py_vorel.miscr.trace[()] = 0.0
    ref = cr.Reference(b0).equilibrate("TP", t=1200.0, p=1.0)
    traces = {n: x for n, x in ref["X"].items() if 1e-14 < x < 1e-8}
    assert traces  # the case has species below the ordinary cutoff
    for name, x in traces.items():
        assert eng["X"][name] == pytest.approx(x, rel=1e-3), name


def test_point_that_does_not_converge_is_dropped():
    """An element balance that can never be met runs into the iteration limit: the
    point fails, T = 0 and the point counter goes back."""
    load("HO")
    py_vorel.inpt.bcheck[()] = -1.0
    solve("TP", t=3000.0, p=1.0)
    assert py_vorel.miscr.tt == 0.0 and py_vorel.indx.npt == 0
    assert py_vorel.indx.nlm == 2 and py_vorel.misci.lsave == 2


@pytest.mark.parametrize("tg4, keeps_going", [(2900.0, True), (2400.0, False)])
def test_temperature_out_of_range(tg4, keeps_going):
    """A point just past the library's upper temperature stays and the problem goes on;
    one far past it stays in the results but stops the problem."""
    load("HO")
    py_vorel.therm.tg[3] = tg4
    eng = solve("TP", t=3000.0, p=1.0)
    assert py_vorel.indx.npt == 1 and eng["T"] == 3000.0
    assert py_vorel.miscr.tt == (3000.0 if keeps_going else 0.0)


@pytest.mark.parametrize("member, value", [
    ("npr", 46), ("nlm", 21), ("npt", 9), ("npt", 0), ("ng", 501),
])
def test_state_beyond_the_capacities_is_refused(member, value):
    load("HO")
    cr.seed_estimate()
    cr.set_point("TP", t=3000.0, p=1.0)
    setattr(py_vorel.indx, member, value)
    npt = int(py_vorel.indx.npt)
    py_vorel.eqlbrm()
    assert py_vorel.miscr.tt == 0.0 and py_vorel.indx.npt == npt - 1
