"""The problem functions against the state blocks of the same problem run as keyword lines
through py_vorel directly, as a user would write them (several points on one page)."""

import itertools
import math

import numpy as np
import pytest

pd = pytest.importorskip("pandas")

import py_vorel  # noqa: E402
import vorel  # noqa: E402
from support import run_case  # noqa: E402
from vorel import Reactant  # noqa: E402

RR = 8314.51
H2O2 = [Reactant("H2", role="fuel", amount=100), Reactant("O2", role="oxid", amount=100)]
H2O2_LINES = ["reac fuel H2 wt%=100 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15"]
LOX_LH2 = [Reactant("H2(L)", temperature=20.271), Reactant("O2(L)", role="oxid", temperature=90.188)]
LOX_LH2_LINES = ["reac fuel H2(L) wt%=100 t,k=20.271", "     oxid O2(L) wt%=100 t,k=90.188"]
ARGON_MIX = [Reactant("H2", amount=2, basis="mole", temperature=296),
             Reactant("O2", role="oxid", amount=1, basis="mole", temperature=296),
             Reactant("Ar", role="oxid", amount=17, basis="mole", temperature=296)]
ARGON_LINES = ["reac fuel H2 moles=2 t,k=296", "     oxid O2 moles=1 t,k=296", "     oxid Ar moles=17 t,k=296"]


def keyword_run(directory, lines):
    """Runs the lines and returns the blocks' columns 1..npt as a dict of arrays."""
    run_case(directory, lines, read_data=1)
    n = int(py_vorel.indx.npt[()])
    pr, rk, tr = py_vorel.prtout, py_vorel.rockt, py_vorel.trpts
    cols = {name: np.array(getattr(pr, name)[:n])
            for name in ("ttt", "ppp", "hsum", "ssum", "wm", "cpr", "gammas", "vlm", "dlvpt", "dlvtp")}
    cols.update({name: np.array(getattr(rk, name)[:n]) for name in ("app", "aeat", "spim", "vaci", "vmoc", "sonvel")})
    cols.update({name: np.array(getattr(tr, name)[:n])
                 for name in ("vis", "cpeql", "coneql", "preql", "cpfro", "confro", "prfro")})
    cols.update({"u1": np.array(py_vorel.shocks.u1[:n]), "cstr": float(rk.cstr[()]), "n": n})
    names = [bytes(x).decode().strip() for x in py_vorel.cdata.prod]
    en, totn = py_vorel.comp.en, pr.totn
    cols["x"] = [{names[j]: en[j - 1, k] / totn[k] for j in range(1, int(py_vorel.indx.ngc[()]) + 1)} for k in range(n)]
    return cols


def assert_rows(table, cols, rel=2e-5, transport=False, species=True):
    """Rows of an API table (converged, in the keyword run's column order) against the
    blocks of the keyword run: every property column and (species=True) every species."""
    assert len(table) == cols["n"]
    assert (table["status"] == "converged").all()
    pv = cols["ppp"] * cols["vlm"]  # J/kg: bar times 1e-5 m^3/kg
    check = [("t_K", cols["ttt"]), ("p_bar", cols["ppp"]), ("m_g_mol", cols["wm"]),
             ("gamma_s", cols["gammas"]), ("h_kJ_kg", cols["hsum"] * RR / 1000),
             ("u_kJ_kg", (cols["hsum"] * RR - pv) / 1000),
             ("s_kJ_kgK", cols["ssum"] * RR / 1000), ("cp_kJ_kgK", cols["cpr"] * RR / 1000),
             ("rho_kg_m3", 1e5 / cols["vlm"]), ("dlnv_dlnp_t", cols["dlvpt"]), ("dlnv_dlnt_p", cols["dlvtp"]),
             ("son_m_s", np.sqrt(RR * cols["ttt"] * cols["gammas"] / cols["wm"]))]
    if transport:
        # the engine's millipoise and mW/(cm K) in Pa s and W/(m K)
        check += [("visc_Pa_s", cols["vis"] * 1e-4), ("cp_eq_kJ_kgK", cols["cpeql"]),
                  ("cond_eq_W_mK", cols["coneql"] * 0.1),
                  ("pr_eq", cols["preql"]), ("cp_fr_kJ_kgK", cols["cpfro"]), ("cond_fr_W_mK", cols["confro"] * 0.1),
                  ("pr_fr", cols["prfro"])]
    for column, expected in check:
        # h is near zero at an assigned reactant enthalpy: compare it on the scale of cp*T
        scale = np.abs(cols["cpr"] * cols["ttt"] * RR / 1000) if column == "h_kJ_kg" else np.abs(expected)
        np.testing.assert_array_less(np.abs(table[column].to_numpy() - expected), rel * scale + 1e-12,
                                     err_msg=column)
    for k, fractions in enumerate(cols["x"] if species else []):
        species = {c[2:] for c in table.columns if c.startswith("x_") and table.iloc[k][c] > 0}
        assert species == {name for name, x in fractions.items() if x > 0}
        for name in species:
            assert table.iloc[k]["x_" + name] == pytest.approx(fractions[name], rel=1e-6, abs=1e-12), name


@pytest.mark.parametrize("call, prob, transport", [
    (dict(problem="tp", p=[1, 10], t=[2500, 3500], o_f=8), "tp p,bar=1,10 t,k=2500,3500 o/f=8", False),
    (dict(problem="hp", p=[1, 20, 60], o_f=6), "hp p,bar=1,20,60 o/f=6", False),
    (dict(problem="sp", p=[10, 1], s=17.0, o_f=6), f"sp p,bar=10,1 o/f=6 s/r={17000 / RR!r}", False),
    (dict(problem="tv", rho=[0.1, 1.0], t=3000, o_f=8), "tv rho,kg/m**3=0.1,1 t,k=3000 o/f=8", False),
    (dict(problem="sv", rho=[0.2, 1.0], s=17.0, o_f=6), f"sv rho,kg/m**3=0.2,1 o/f=6 s/r={17000 / RR!r}", False),
    (dict(problem="uv", rho=[0.5, 2], o_f=[4]), "uv rho,kg/m**3=0.5,2 o/f=4", False),
    (dict(problem="tp", p=1, t=[1000, 3000], o_f=8, transport=True), "tp p,bar=1 t,k=1000,3000 o/f=8", True),
])
@pytest.mark.parametrize("report", [False, True])
def test_equilibrium_equals_the_keyword_run(library_dir, call, prob, transport, report):
    result = vorel.equilibrium(H2O2, **call, report=report)
    cols = keyword_run(library_dir, [f"prob {prob}"] + H2O2_LINES
                       + ["output siunit" + (" transport" if transport else ""), "end"])
    assert_rows(result.table, cols, transport=transport)
    assert ("THERMODYNAMIC EQUILIBRIUM" in result.report) == report


@pytest.mark.parametrize("call, prob", [
    (dict(pc=50, o_f=6, pi_p=[10, 100], sub=[2], sup=[5, 25]),
     "rocket equilibrium p,bar=50 o/f=6 pi/p=10,100 sub=2 sup=5,25"),
    (dict(pc=70, o_f=5, pi_p=[68], sup=[40], frozen=True, nfz=2),
     "rocket frozen nfz=2 p,bar=70 o/f=5 pi/p=68 sup=40"),
    (dict(pc=30, o_f=7, sup=[10], transport=True), "rocket equilibrium p,bar=30 o/f=7 sup=10"),
])
def test_rocket_equals_the_keyword_run(library_dir, call, prob):
    result = vorel.rocket(LOX_LH2, **call)
    transport = call.get("transport", False)
    cols = keyword_run(library_dir, [f"prob {prob}"] + LOX_LH2_LINES
                       + ["output siunit" + (" transport" if transport else ""), "end"])
    table = result.table
    assert_rows(table, cols, transport=transport)
    assert list(table["station"][:2]) == ["chamber", "throat"]
    flow = slice(1, None)  # the chamber has no flow: its area ratio, Mach number and impulses are NaN
    assert table.loc[0, ["isp_m_s", "ivac_m_s", "ae_at", "mach", "cf"]].isna().all()
    np.testing.assert_allclose(table["isp_m_s"][flow], cols["spim"][flow], rtol=2e-5)
    np.testing.assert_allclose(table["ivac_m_s"][flow], cols["vaci"][flow], rtol=2e-5)
    np.testing.assert_allclose(table["pinf_p"], cols["app"], rtol=2e-5)
    np.testing.assert_allclose(table["ae_at"][flow], cols["aeat"][flow], rtol=2e-5, atol=1e-9)
    np.testing.assert_allclose(table["mach"][flow], cols["vmoc"][flow], rtol=2e-5, atol=1e-9)
    np.testing.assert_allclose(table["cstar_m_s"], cols["cstr"], rtol=2e-5)
    # at the throat the flow is sonic and the area ratio is one
    throat = table[table["station"] == "throat"].iloc[0]
    assert throat["mach"] == pytest.approx(1.0, abs=1e-4) and throat["ae_at"] == 1.0


def test_many_exits_go_over_several_runs_with_one_chamber(library_dir):
    sup = [2, 4, 8, 16, 32, 64, 100]
    result = vorel.rocket(LOX_LH2, pc=50, o_f=6, sup=sup)
    table = result.table
    assert list(table["station"]) == ["chamber", "throat"] + ["exit"] * len(sup)
    np.testing.assert_allclose(table["ae_at"][2:], sup, rtol=1e-4)
    assert table["isp_m_s"][2:].is_monotonic_increasing


def test_finite_area_combustor(library_dir):
    cols = keyword_run(library_dir, ["prob rocket fac ac/at=2 p,bar=50 o/f=6 pi/p=10"] + LOX_LH2_LINES
                       + ["output siunit", "end"])
    record = vorel.outcome()
    if cols["n"] < 3 or not record["cases"][0]["points"]:
        pytest.skip("finite-area combustor not built")
    result = vorel.rocket(LOX_LH2, pc=50, o_f=6, pi_p=[10], acat=2)
    assert list(result.table["station"][:3]) == ["injector", "comb_end", "throat"]
    assert_rows(result.table, cols)


@pytest.mark.parametrize("report", [False, True])
def test_detonation_equals_the_keyword_run(library_dir, report):
    result = vorel.detonation(H2O2, p=[1, 10], t=298.15, o_f=[8], report=report)
    cols = keyword_run(library_dir, ["prob det p,bar=1,10 t,k=298.15 o/f=8"] + H2O2_LINES + ["output siunit", "end"])
    assert_rows(result.table, cols)
    np.testing.assert_allclose(result.table["det_vel_m_s"], cols["sonvel"], rtol=2e-5)
    np.testing.assert_allclose(result.table["mach"], cols["vmoc"], rtol=2e-5)
    # the detonation velocity of stoichiometric hydrogen-oxygen from 1 bar is about 2.84 km/s
    assert 2700 < result.table["det_vel_m_s"][0] < 3000


@pytest.mark.parametrize("frozen, flags", [(False, "eq"), (True, "froz")])
def test_shock_equals_the_keyword_run(library_dir, frozen, flags):
    result = vorel.shock(ARGON_MIX, p=0.05, t=296, mach1=[5, 6], frozen=frozen, reflected=True)
    table = result.table
    assert list(table["station"]) == ["incident", "reflected"] * 2
    for station, keywords in (("incident", f"incd {flags}"), ("reflected", f"incd {flags} refl {flags}")):
        cols = keyword_run(library_dir, [f"prob shock p,bar=0.05 t,k=296 mach1=5,6 {keywords}"] + ARGON_LINES
                           + ["output siunit", "end"])
        part = table[table["station"] == station].reset_index(drop=True)
        # a frozen shocked gas has the reactants' composition, which its columns do not hold
        assert_rows(part, cols, species=not frozen)
        np.testing.assert_allclose(part["u1_m_s"], cols["u1"], rtol=1e-9)


def test_the_table_against_cantera(tmp_path):
    """Mole fractions, molecular weight, h and s of a TP point against Cantera on the same
    species data (exported from the library), with the ideal-gas law tying p, rho, T, M."""
    ct = pytest.importorskip("cantera")
    result = vorel.equilibrium(H2O2, "tp", p=[1, 10], t=[3000, 3500], o_f=8)
    table = result.table
    species = [c[2:] for c in table.columns if c.startswith("x_")]
    path = str(tmp_path / "ho.yaml")
    vorel.export_cantera(vorel.species("*").query("phase == 'gas' and not reactant_only")
                         .loc[lambda d: d["formula"].str.fullmatch(r"((H|O)\d+ ?)+")]["name"].tolist(), path)
    gas = ct.Solution(path, "gas")
    mw = vorel.species("*").set_index("name")["molecular_weight"]  # the engine's element amounts
    for _, row in table.iterrows():
        gas.TPX = row["t_K"], row["p_bar"] * 1e5, {"H2": 1.0 / mw["H2"], "O2": 8.0 / mw["O2"]}
        gas.equilibrate("TP")
        for name in species:
            assert row["x_" + name] == pytest.approx(gas[name].X[0], abs=5e-6, rel=1e-4), name
        assert row["m_g_mol"] == pytest.approx(gas.mean_molecular_weight, rel=1e-4)
        assert row["h_kJ_kg"] * 1000 / RR == pytest.approx(gas.enthalpy_mass / ct.gas_constant, rel=1e-4)
        assert row["s_kJ_kgK"] * 1000 / RR == pytest.approx(gas.entropy_mass / ct.gas_constant, rel=1e-4)
        assert row["p_bar"] * 1e5 == pytest.approx(row["rho_kg_m3"] * RR * row["t_K"] / row["m_g_mol"], rel=1e-9)
    assert result.units["t_K"] == "K" and result.units["isp_m_s" if "isp_m_s" in result.units else "rho_kg_m3"]


def test_columns_and_units():
    result = vorel.equilibrium(H2O2, "tp", p=1, t=3000, o_f=8)
    columns = list(result.table.columns)
    assert columns[:3] == ["o_f", "p_bar", "t_K"]
    assert columns.index("message") < min(i for i, c in enumerate(columns) if c.startswith("x_"))
    assert {"rho_kg_m3", "h_kJ_kg", "u_kJ_kg", "s_kJ_kgK", "cp_kJ_kgK", "m_g_mol", "gamma_s", "son_m_s",
            "status", "kind", "message", "x_H2O", "x_OH"} <= set(columns)
    assert result.units["h_kJ_kg"] == "kJ/kg" and result.units["x_H2O"] == "mole fraction"
    x = result.composition.iloc[0]
    assert x.sum() == pytest.approx(1.0, abs=1e-4)
    rocket = vorel.rocket(LOX_LH2, pc=50, o_f=6, pi_p=[10]).table
    assert {"station", "pc_bar", "pinf_p", "ae_at", "mach", "cstar_m_s", "cf", "isp_m_s", "ivac_m_s"} <= set(rocket.columns)
    # a column's unit is the ending of its name, for the columns of every problem alike
    units = vorel.detonation(H2O2, p=1, t=298.15, o_f=8, overdrive=[1.2]).units
    assert (units["det_vel_m_s"], units["p1_bar"], units["t1_K"], units["u2_m_s"], units["p_p1"]) \
        == ("m/s", "bar", "K", "m/s", "")
    assert vorel.oblique_shock(H2O2, 1.0, 300.0, mach1=3, beta=40, frozen=True).units["theta_deg"] == "deg"


@pytest.mark.parametrize("name, kwargs", [
    ("equilibrium", dict(problem="tp", p=1, t=3000, o_f=8)),
    ("rocket", dict(pc=50, o_f=6, pi_p=[10])),
    ("detonation", dict(p=1, t=298.15, o_f=8)),
    ("shock", dict(p=1, t=298.15, u1=[2000], o_f=8)),
])
@pytest.mark.parametrize("report", [False, True], ids=["batch", "keywords"])
def test_a_table_holds_the_columns_its_function_is_described_by(name, kwargs, report):
    """The description of each function (its keys, its own columns, the columns of its point
    arguments) is what its tables hold, on both paths."""
    from vorel.kinds import FUNCTIONS

    described = FUNCTIONS[name]
    columns = list(getattr(vorel, name)(LOX_LH2 if name == "rocket" else H2O2, report=report, **kwargs).table.columns)
    assert columns[:len(described.keys)] == list(described.keys)
    assert set(described.own) <= set(columns)
    given = {k for k in kwargs if k in described.points}
    assert {described.points[k] for k in given} <= set(columns)


def test_failed_points_are_rows_with_the_engine_message():
    result = vorel.equilibrium(H2O2, "tp", p=1, t=[3000, 30000], o_f=8)
    assert len(result.table) == 2
    failed = result.failed
    assert len(failed) == 1 and failed.iloc[0]["t_K"] == 30000
    assert failed.iloc[0]["status"] in ("failed", "stopped") and "OUT OF RANGE" in failed.iloc[0]["message"]


def test_an_exploded_formula_with_its_enthalpy_equals_the_library_species():
    """Methane written out with its heat of formation burns like the library's CH4."""
    hf = vorel.species("CH4").set_index("name").loc["CH4", "hf_kJ_per_mol"]
    air = [Reactant("O2", role="oxid", amount=23.2), Reactant("N2", role="oxid", amount=75.5),
           Reactant("Ar", role="oxid", amount=1.3)]
    own = vorel.equilibrium([Reactant("CH4x", formula={"C": 1, "H": 4}, enthalpy=hf)] + air, "hp", p=1, o_f=17.2)
    lib = vorel.equilibrium([Reactant("CH4")] + air, "hp", p=1, o_f=17.2)
    assert own.table["t_K"][0] == pytest.approx(lib.table["t_K"][0], rel=1e-6)
    assert 2200 < lib.table["t_K"][0] < 2300  # the adiabatic flame of methane and air


def no_engine(monkeypatch):
    from vorel import _runner

    def refuse(lines, *args, **kwargs):
        raise AssertionError("the engine ran")
    monkeypatch.setattr(_runner, "run", refuse)
    monkeypatch.setattr(_runner, "batch_assigned", refuse)
    monkeypatch.setattr(_runner, "batch", refuse)


@pytest.mark.parametrize("func, kwargs, argument", [
    (vorel.equilibrium, dict(reactants=[Reactant("H2x"), Reactant("O2", role="oxid")], problem="tp", p=1, t=3000), "H2x is not in the library; closest names: H2"),
    (vorel.equilibrium, dict(problem="tp", p=-1, t=3000), "p must be a positive number of bar (got -1)"),
    (vorel.equilibrium, dict(problem="tp", p=101325, t=3000), "p is in bar: 101325 bar is beyond the 10000 bar"),
    (vorel.equilibrium, dict(problem="tp", p="1", t=3000), "p must be a number or a list of numbers (got '1')"),
    (vorel.equilibrium, dict(problem="hp", p=1, h=[1, 2]), "h must be one number of kJ/kg"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, trace="1e-5 end"), "trace must be one number (got '1e-5 end')"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, trace=2), "trace is a mole fraction below 1"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, omit=["\u00d6H"]), "omit: species names of 1 to 15 ASCII"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, insert="H2O(x)"), "insert: H2O(x) is not in the library"),
    (vorel.equilibrium, dict(reactants=[Reactant("H2", temperature=None), Reactant("O2", role="oxid")], problem="hp",
                             p=1), "reactants (H2): temperature is missing"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, transport="yes"), "transport must be True or False"),
    (vorel.equilibrium, dict(problem="tp", p=1), "t is missing"),
    (vorel.equilibrium, dict(problem="hp"), "p is missing"),
    (vorel.equilibrium, dict(problem="hp", p=1, t=[3000, 3500]), "t: a hp problem takes one temperature"),
    (vorel.equilibrium, dict(problem="tv", p=1, t=3000), "p: a tv problem is assigned by density"),
    (vorel.equilibrium, dict(problem="sp", p=1), "s is missing"),
    (vorel.equilibrium, dict(problem="xx", p=1), "problem must be one of"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=3000, o_f=2, phi=1), "o_f and phi"),
    (vorel.equilibrium, dict(problem="tp", p=1, t=[3000, -1]), "t must be a positive number of K (got -1)"),
    (vorel.equilibrium, dict(reactants=[Reactant("H2", amount=-5)], problem="tp", p=1, t=3000), "amount must be a positive"),
    (vorel.equilibrium, dict(reactants=[Reactant("H2", temperature=0)], problem="tp", p=1, t=3000), "temperature must be a positive"),
    (vorel.equilibrium, dict(reactants=[Reactant("X", formula={"C": 1})], problem="tp", p=1, t=3000), "enthalpy (kJ/mol) is needed"),
    (vorel.equilibrium, dict(reactants=[{"name": "H2", "moles": 1}, {"name": "O2", "role": "oxid", "weight": 1}], problem="tp", p=1, t=3000), "must not be mixed"),
    (vorel.rocket, dict(pc=0, o_f=6), "pc must be a positive number of bar (got 0)"),
    (vorel.rocket, dict(pc=50, o_f=6, acat=1), "acat: ratios must be greater than 1"),
    (vorel.rocket, dict(pc=50, o_f=6, ma=[1, 2]), "ma must be one number of kg/(s m^2)"),
    (vorel.rocket, dict(pc=50, o_f=6, sup=[0.5]), "sup: ratios must be greater than 1"),
    (vorel.rocket, dict(pc=50, o_f=6, acat=2, ma=100), "acat and ma"),
    (vorel.rocket, dict(pc=50, o_f=6, nfz=0), "nfz must be"),
    (vorel.detonation, dict(p=1), "t is missing"),
    (vorel.shock, dict(p=1, t=300), "u1 and mach1"),
    (vorel.shock, dict(p=1, t=300, mach1=[2] * 9), "mach1 holds at most 8"),
    # a ratio of a list without one side would be ignored
    (vorel.equilibrium, dict(reactants=[Reactant("H2"), Reactant("O2")], problem="hp", p=1, o_f=[4, 8]),
     "o_f: a mixture ratio needs an oxidant"),
    (vorel.rocket, dict(reactants=[Reactant("O2", role="oxidizer")], pc=50, phi=1), "phi: a mixture ratio needs a fuel"),
    (vorel.equilibrium, dict(reactants=[Reactant("H2", role="name"), Reactant("O2", role="oxid")], problem="hp", p=1,
                             o_f=8), "role 'name' have no side"),
    (vorel.equilibrium, dict(reactants=[Reactant("H2", enthalpy=-5), Reactant("O2", role="oxid")], problem="hp", p=1),
     "a library species takes its enthalpy from its data"),
    (vorel.detonation, dict(reactants=[Reactant("Air", role="oxid")], p=1, t=300), "a detonation needs a fuel"),
    (vorel.rocket, dict(pc=50, o_f=6, sup=[40], frozen=True, nfz=50), "nfz: station 50 is not computed"),
    (vorel.rocket, dict(pc=50, o_f=6, sup=[2, 4, 8, 16, 32], frozen=True, nfz=3), "freezing beyond the throat"),
    (vorel.rocket, dict(pc=50, o_f=6, sub=[2], sup=[40], frozen=True, nfz=2), "no subsonic exits"),
])
def test_bad_arguments_raise_before_the_engine_runs(monkeypatch, func, kwargs, argument):
    no_engine(monkeypatch)
    kwargs.setdefault("reactants", H2O2)
    with pytest.raises(ValueError) as info:
        func(**kwargs)
    assert argument in str(info.value)


@pytest.mark.parametrize("oxidant", ["oxid", "oxidant", "oxidizer"])
def test_role_words_of_an_oxidant_give_the_same_answer(oxidant):
    words = vorel.equilibrium([Reactant("H2"), Reactant("O2", role=oxidant)], "hp", p=1, o_f=[4, 16]).table
    assert words["t_K"].tolist() == vorel.equilibrium(H2O2, "hp", p=1, o_f=[4, 16]).table["t_K"].tolist()
    assert words["t_K"][0] != pytest.approx(words["t_K"][1], rel=1e-3)  # the ratio is used


def test_numpy_numbers_and_problem_names_in_any_case_are_taken():
    plain = vorel.equilibrium(H2O2, "hp", p=1, o_f=8).table
    numpy = vorel.equilibrium([Reactant("H2", amount=np.int64(100)), Reactant("O2", role="oxid", amount=np.float32(100))],
                              "HP", p=np.float64(1), o_f=np.array([8.0])).table
    assert numpy["t_K"].tolist() == plain["t_K"].tolist()


def test_a_ratio_runs_with_every_digit_it_was_given():
    """A pressure ratio just above 1 is that ratio, not 1 rounded from it."""
    table = vorel.rocket(H2O2, pc=50, o_f=6, pi_p=[1 + 1e-9]).table
    assert table["pinf_p"].iloc[-1] == 1 + 1e-9


def test_a_long_prob_dataset_goes_over_continuation_lines():
    speeds = [1700.123456789 + 100.000000001 * i for i in range(8)]
    table = vorel.shock(ARGON_MIX, p=0.05, t=296, u1=speeds, o_f=[10.5, 9.5]).table
    assert (table["status"] == "converged").all()
    np.testing.assert_allclose(table["u1_m_s"], speeds * 2, rtol=1e-11)
    assert list(table["o_f"]) == [10.5] * 8 + [9.5] * 8  # in the order given


@pytest.mark.parametrize("report", [False, True])
def test_shocks_into_several_unshocked_states_equal_each_state_alone(report):
    """Lists of p and t: every state's rows (incident, then reflected, per speed) in one
    call, ratio, then pressure, then temperature, as each state gives alone."""
    table = vorel.shock(ARGON_MIX, p=[0.05, 0.2], t=[296, 400], u1=[1800, 2400], reflected=True,
                        o_f=[10.5, 9.5], report=report).table
    states = list(itertools.product([10.5, 9.5], [0.05, 0.2], [296, 400]))
    assert list(zip(table["o_f"], table["p1_bar"], table["t1_K"]))[::4] == states
    assert list(table["station"][:4]) == ["incident", "reflected"] * 2
    for o_f, p1, t1 in states:
        alone = vorel.shock(ARGON_MIX, p=p1, t=t1, u1=[1800, 2400], reflected=True, o_f=o_f).table
        part = table[(table["o_f"] == o_f) & (table["p1_bar"] == p1) & (table["t1_K"] == t1)]
        assert (part["status"] == "converged").all()
        for column in ("t_K", "p_bar", "p_p1", "u2_m_s" if "u2_m_s" in part else "t_t1"):
            np.testing.assert_allclose(part[column], alone[column], rtol=1e-9, err_msg=column)


def test_lists_of_full_precision_go_over_continuation_lines_after_a_comma():
    """Eight speeds of seventeen digits make a list longer than the engine's 132-column line."""
    speeds = 1700 + np.arange(8) * 171.8281828459045 + 0.1234567891234
    table = vorel.shock(ARGON_MIX, p=0.05, t=296, u1=speeds).table
    assert (table["status"] == "converged").all()
    assert table["u1_m_s"].tolist() == speeds.tolist()
    from vorel.problems import _wrap as wrap
    lines = wrap("prob tp p,bar=" + ",".join(repr(float(p)) for p in np.geomspace(0.1, 1000, 26)))
    assert max(len(line) for line in lines) <= 80 and all(line.startswith("     ") for line in lines[1:])


def test_a_species_list_longer_than_a_line_keeps_every_name():
    """An only list of 14 names goes over three lines of one dataset: a second only
    dataset would replace the first's names (here leaving no oxygen-free carbon path, a
    singular case)."""
    only = "H H2 O O2 OH H2O HO2 H2O2 C CO CO2 CH4 CH2O CH3".split()
    ch4_o2 = [Reactant("CH4", temperature=298.15), Reactant("O2(L)", role="oxid", temperature=90.188)]
    table = vorel.equilibrium(ch4_o2, p=50, t=3000, o_f=3.4, only=only).table
    assert table["status"].tolist() == ["converged"]
    species = {c[2:] for c in table.columns if c.startswith("x_")}
    assert species <= set(only) and {"H", "CO2", "CH2O"} <= species
    from vorel.problems import _species_datasets as species_datasets
    lines = species_datasets(only=only)
    assert lines[0].startswith("only ") and all(line.startswith("     ") for line in lines[1:])
