"""Every row of a result table is the point it is labelled with, or says why not.

Each case below is run through the Python interface; its rows are then held against the
report that the engine wrote from the same columns (every column that the report prints,
to the digits it prints), against their own labels, and against the relations between
columns. Cases include points the engine drops, so that a row read from the wrong column
shows up as a row that disagrees with its label or its report column.
"""

import itertools
import math
import os
import subprocess
import sys

import numpy as np
import pytest

pd = pytest.importorskip("pandas")

import vorel  # noqa: E402
from vorel import report_tables  # noqa: E402
from vorel import Reactant  # noqa: E402

RR = 8314.51
AIR = [Reactant("Air", role="oxid", amount=100, temperature=300)]
N2_O2_AR = [Reactant("N2", role="oxid", amount=78.08, basis="mole", temperature=300),
            Reactant("O2", role="oxid", amount=20.95, basis="mole", temperature=300),
            Reactant("Ar", role="oxid", amount=0.97, basis="mole", temperature=300)]
H2_O2_AR = [Reactant("H2", amount=2, basis="mole", temperature=300),
            Reactant("O2", role="oxid", amount=1, basis="mole", temperature=300),
            Reactant("Ar", role="oxid", amount=7, basis="mole", temperature=300)]
H2_O2 = [Reactant("H2", amount=100), Reactant("O2", role="oxid", amount=100)]
REACTANTS = {"air": AIR, "n2_o2_ar": N2_O2_AR, "h2_o2_ar": H2_O2_AR, "h2_o2": H2_O2}

# (name, function, reactants, arguments, rows that the engine cannot compute)
CASES = [
    ("tp_air", "equilibrium", "air", dict(problem="tp", p=[0.1, 10], t=[2500, 4000], transport=True), 0),
    ("hp_h2_o2_ar", "equilibrium", "h2_o2_ar", dict(problem="hp", p=[1, 20], o_f=[6, 8, 12]), 0),
    ("uv_n2_o2_ar", "equilibrium", "n2_o2_ar", dict(problem="uv", rho=[0.5, 5], u=2000.0), 0),
    ("rocket_eq", "rocket", "h2_o2", dict(pc=50, o_f=6, pi_p=[10, 100], sub=[2], sup=[5, 25], transport=True), 0),
    ("rocket_frozen_chamber", "rocket", "h2_o2", dict(pc=70, o_f=6, pi_p=[20], sup=[10, 40], frozen=True, nfz=1), 0),
    # Pinf/P = 1.5 lies upstream of the throat, where the composition is frozen: dropped
    ("rocket_frozen_throat", "rocket", "h2_o2", dict(pc=50, o_f=6, pi_p=[1.5, 10], sup=[20], frozen=True, nfz=2), 1),
    # a subsonic exit wider than the combustor has no point: dropped
    ("finite_area", "rocket", "h2_o2", dict(pc=50, o_f=6, acat=2, sub=[1.5, 3], sup=[5]), 1),
    ("detonation", "detonation", "h2_o2_ar", dict(p=[0.5, 2], t=[300, 400]), 0),
    # 100 m/s is slower than sound: no shock, incident or reflected
    ("shock_eq_air", "shock", "air", dict(p=0.1, t=300, u1=[100, 2000, 3000], reflected=True, transport=True), 2),
    ("shock_frozen", "shock", "n2_o2_ar", dict(p=0.1, t=300, mach1=[0.5, 3, 5], frozen=True, reflected=True), 2),
    ("shock_eq_h2_o2_ar", "shock", "h2_o2_ar", dict(p=0.1, t=300, mach1=[5, 6]), 0),
]
BY_NAME = {c[0]: c for c in CASES}
# The report prints viscosity in millipoise and conductivity in mW/(cm K): table columns per printed unit
PER_PRINTED = {"visc_Pa_s": 1e-4, "cond_eq_W_mK": 0.1, "cond_fr_W_mK": 0.1}

# Report rows and the table columns printed from the same values, by report section.
MAIN = {"P, BAR": "p_bar", "T, K": "t_K", "RHO, KG/CU M": "rho_kg_m3", "H, KJ/KG": "h_kJ_kg",
        "U, KJ/KG": "u_kJ_kg", "S, KJ/(KG)(K)": "s_kJ_kgK", "M, (1/n)": "m_g_mol",
        "(dLV/dLP)t": "dlnv_dlnp_t", "(dLV/dLT)p": "dlnv_dlnt_p", "Cp, KJ/(KG)(K)": "cp_kJ_kgK",
        "GAMMAs": "gamma_s", "SON VEL,M/SEC": "son_m_s", "MACH NUMBER": "mach", "Pinf/P": "pinf_p"}
SECTIONS = {
    "TRANSPORT PROPERTIES": {"VISC,MILLIPOISE": "visc_Pa_s"},
    "WITH EQUILIBRIUM REACTIONS": {"Cp, KJ/(KG)(K)": "cp_eq_kJ_kgK", "CONDUCTIVITY": "cond_eq_W_mK",
                                   "PRANDTL NUMBER": "pr_eq"},
    "WITH FROZEN REACTIONS": {"Cp, KJ/(KG)(K)": "cp_fr_kJ_kgK", "CONDUCTIVITY": "cond_fr_W_mK",
                              "PRANDTL NUMBER": "pr_fr"},
    "PERFORMANCE PARAMETERS": {"Ae/At": "ae_at", "CSTAR, M/SEC": "cstar_m_s", "CF": "cf",
                               "Ivac, M/SEC": "ivac_m_s", "Isp, M/SEC": "isp_m_s"},
    "DETONATION PARAMETERS": {"P/P1": "p_p1", "T/T1": "t_t1", "DET MACH NUMBER": "mach", "DET VEL,M/SEC": "det_vel_m_s"},
    "INITIAL GAS (1)": {"MACH NUMBER1": "mach1", "U1, M/SEC": "u1_m_s"},
}


def compute(name):
    _, function, reactants, arguments, _ = BY_NAME[name]
    # the report is written from the same columns as the table (without report=True the
    # problems write none)
    return getattr(vorel, function)(REACTANTS[reactants], **arguments, report=True)


@pytest.fixture(scope="module")
def results():
    return {}


def result_of(results, name):
    if name not in results:
        results[name] = compute(name)
    return results[name]


def state_section(page, row):
    """The section of a page that holds the row's gas state."""
    if page.head.startswith("SHOCK WAVE"):
        return "SHOCKED GAS (2)" if row["station"] == "incident" else "SHOCKED GAS (5)"
    if page.head.startswith("DETONATION"):
        return "BURNED GAS"
    return ""


def page_kind_fits(page, row):
    """A frozen station is printed on a frozen page (which repeats the stations upstream)."""
    if "station" not in row or page.head.startswith("SHOCK WAVE") or not row.get("frozen"):
        return True
    return "FROZEN" in page.head


def report_column(pages, row):
    """(page, column) of the report whose printed state is the row's; the first found."""
    for page in pages:
        if not page_kind_fits(page, row):
            continue
        rows = page.rows(state_section(page, row))
        for j, (p, t) in enumerate(zip(rows.get("P, BAR", []), rows.get("T, K", []))):
            if p and t and p.holds(row["p_bar"]) and t.holds(row["t_K"]):
                return page, j
    return None


def printed(page, section, label, j):
    values = page.rows(section).get(label, [])
    return values[j] if j < len(values) else None


def check_against_report(result, row):
    pages = report_tables.pages(result.report)
    found = report_column(pages, row)
    assert found, f"no report column shows the state of row {dict(row)}"
    page, j = found
    state = state_section(page, row)
    checks = [(state, MAIN)] + list(SECTIONS.items())
    compared = 0
    for section, labels in checks:
        if section == "INITIAL GAS (1)" and not page.head.startswith("SHOCK WAVE"):
            continue
        for label, column in labels.items():
            shown = printed(page, section, label, j)
            if column not in row.index or shown is None:
                continue
            got = row[column] / PER_PRINTED.get(column, 1.0)
            if math.isnan(got):
                # a value the station does not have: the report leaves it blank or 0
                assert shown.value == 0.0, (column, shown)
                continue
            assert shown.holds(got), f"{column} = {got}, the report prints {shown.value} ({label}, {section!r})"
            compared += 1
    # the mole fractions the report lists (5 decimals; frozen pages list the frozen composition once)
    fractions = page.rows("MOLE FRACTIONS")
    if "FROZEN" not in page.head:
        for species, shown in fractions.items():
            if j < len(shown) and shown[j] is not None and "x_" + species in row.index:
                assert shown[j].holds(row["x_" + species]), species
                compared += 1
    assert compared >= 10


def assert_labels(row, case_arguments):
    """A row shows the point it is labelled with."""
    station = row.get("station")
    exit_label = row.get("exit")
    if isinstance(exit_label, str):
        kind, value = exit_label.split("=")
        value = float(value)
        if kind == "pi/p":
            assert row["pinf_p"] == pytest.approx(value, rel=1e-9)
        else:
            assert row["ae_at"] == pytest.approx(value, rel=5e-5)
            assert (row["mach"] < 1) == (kind == "sub")
    if station in ("incident", "reflected"):
        assert row["p_p1"] == pytest.approx(row["p_bar"] / case_arguments["p"], rel=1e-12)
        assert row["t_t1"] == pytest.approx(row["t_K"] / case_arguments["t"], rel=1e-12)
    if "p1_bar" in row.index:
        assert row["p_p1"] == pytest.approx(row["p_bar"] / row["p1_bar"], rel=1e-12)
        assert row["t_t1"] == pytest.approx(row["t_K"] / row["t1_K"], rel=1e-12)


def as_list(x):
    return list(x) if isinstance(x, (list, tuple)) else [x]


@pytest.mark.parametrize("name", [c[0] for c in CASES])
def test_every_row_is_its_point(results, name):
    _, function, _, arguments, dropped = BY_NAME[name]
    result = result_of(results, name)
    table = result.table
    species = [c for c in table.columns if c.startswith("x_")]
    failed = table[table["status"] == "failed"]
    good = table[table["status"] == "converged"]
    assert len(failed) == dropped and len(good) + len(failed) == len(table)
    assert failed["message"].str.len().gt(0).all() and failed["kind"].notna().all()
    assert failed[["t_K", "p_bar"] + species].isna().all().all()

    for _, row in good.iterrows():
        assert row[species].sum() == pytest.approx(1.0, abs=1e-6)
        # the ideal-gas law and u = h - p v tie the state's columns together
        assert row["rho_kg_m3"] == pytest.approx(row["p_bar"] * 1e5 * row["m_g_mol"] / (RR * row["t_K"]), rel=1e-9)
        assert row["h_kJ_kg"] - row["u_kJ_kg"] == pytest.approx(row["p_bar"] * 1e5 / row["rho_kg_m3"] / 1000, rel=1e-9)
        assert_labels(row, arguments)
        check_against_report(result, row)

    # the rows of each assigned value, in the order asked: ratio, then state, then temperature
    if function in ("equilibrium", "detonation"):
        state, asked = ("rho_kg_m3", "rho") if "rho" in arguments else ("p_bar", "p")
        temperatures = as_list(arguments["t"]) if arguments.get("problem", "tp")[0] == "t" else [None]
        grid = list(itertools.product(as_list(arguments.get("o_f")), as_list(arguments[asked]), temperatures))
        if function == "detonation":
            state = "p1_bar"
        assert table[state].tolist() == pytest.approx([s for _, s, _ in grid], rel=1e-12)
        if temperatures != [None]:
            assert table["t1_K" if function == "detonation" else "t_K"].tolist() == pytest.approx(
                [t for _, _, t in grid], rel=1e-12)
        if "o_f" in arguments:
            assert table["o_f"].tolist() == pytest.approx([r for r, _, _ in grid], rel=1e-12)
    if function == "shock":
        label = "u1_m_s" if "u1" in arguments else "mach1"
        speeds = arguments.get("u1", arguments.get("mach1"))
        stations = ["incident", "reflected"] if arguments.get("reflected") else ["incident"]
        assert table["station"].tolist() == stations * len(speeds)
        assert table[label].tolist() == pytest.approx([x for x in speeds for _ in stations])
        first = table[label] == speeds[0]
        assert (table.loc[first, "status"] == "failed").all() == (dropped > 0)


@pytest.mark.parametrize("name, nfz_station", [("rocket_frozen_chamber", "chamber"),
                                               ("rocket_frozen_throat", "throat")])
def test_frozen_rows_hold_the_composition_of_the_freezing_station(results, name, nfz_station):
    table = result_of(results, name).table
    species = [c for c in table.columns if c.startswith("x_")]
    freezing = table[table["station"] == nfz_station].iloc[0]
    assert not freezing["frozen"]
    downstream = table[(table["status"] == "converged") & table["frozen"].astype(bool)]
    assert len(downstream) >= 2
    for _, row in downstream.iterrows():
        np.testing.assert_array_equal(row[species].to_numpy(float), freezing[species].to_numpy(float))
        assert row["m_g_mol"] == freezing["m_g_mol"]


def test_frozen_shocks_carry_the_unshocked_composition(results):
    table = result_of(results, "shock_frozen").table
    good = table[table["status"] == "converged"]
    species = sorted(c for c in table.columns if c.startswith("x_"))
    assert species == ["x_Ar", "x_N2", "x_O2"]
    for _, row in good.iterrows():
        assert row["x_N2"] == pytest.approx(0.7808, rel=1e-9)
        assert row["x_O2"] == pytest.approx(0.2095, rel=1e-9)
        assert row["x_Ar"] == pytest.approx(0.0097, rel=1e-9)
    air = vorel.shock(AIR, p=0.1, t=300, u1=[2000], frozen=True).table
    assert air.filter(like="x_").columns.tolist() == ["x_Air"] and air["x_Air"][0] == 1.0


FRESH = """
import sys
sys.path[:0] = [{here!r}, {tests!r}]
import test_tables
test_tables.compute({name!r}).table.to_pickle({path!r})
"""


def test_a_case_gives_the_same_table_fresh_and_after_another_case(tmp_path):
    """No state of an earlier run leaks into a later one: each case in a fresh process
    against the same case run here after a different one."""
    tests = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    names = [c[0] for c in CASES]
    for before, name in zip(names[-1:] + names[:-1], names):
        compute(before)
        here = compute(name).table
        path = str(tmp_path / f"{name}.pkl")
        subprocess.run([sys.executable, "-c", FRESH.format(here=os.path.dirname(os.path.abspath(__file__)), tests=tests, name=name, path=path)], check=True)
        pd.testing.assert_frame_equal(pd.read_pickle(path), here, obj=name)
