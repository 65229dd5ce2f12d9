"""Overdriven and reflected detonations, oblique shocks and detonations and their polars
against independent references on Cantera with the species data the engine holds (the
Hugoniot met by the Rayleigh line, the reflected shock's lab-frame jump conditions, the
normal shock of the normal component) and against the theta-beta-M relation of a
perfect gas."""

import math

import numpy as np
import pytest

pytest.importorskip("pandas")
pytest.importorskip("cantera")

import vorel  # noqa: E402
from support import wave_reference as wr  # noqa: E402
from vorel import Reactant  # noqa: E402

TOLERANCE = 5e-4
T1, P1 = 298.15, 1.0
H2_AIR = [Reactant("H2", amount=2, basis="mole"), Reactant("O2", role="oxid", amount=1, basis="mole"),
          Reactant("N2", role="oxid", amount=3.76, basis="mole")]
H2_AIR_MOLES = [("H2", 2.0), ("O2", 1.0), ("N2", 3.76)]
AIR_MOLES = [("N2", 78.084), ("O2", 20.946), ("Ar", 0.934)]
AIR = [Reactant(n, role="name", amount=x, basis="mole") for n, x in AIR_MOLES]
ARGON = [Reactant("Ar", role="name", amount=1, basis="mole")]
GASES = {"air": (AIR, AIR_MOLES), "argon": (ARGON, [("Ar", 1.0)])}


def relative(got, want):
    return abs(got / want - 1.0)


@pytest.fixture(scope="module")
def h2_air():
    vorel.equilibrium_points(H2_AIR, "tp", p=P1, t=3000.0)  # the engine now holds the case's species
    return wr.engine_case(H2_AIR_MOLES)


@pytest.mark.parametrize("branch", ["strong", "weak"])
def test_overdriven_states_lie_on_the_equilibrium_hugoniot(h2_air, branch):
    table = vorel.detonation(H2_AIR, p=P1, t=T1, overdrive=[1.05, 1.2, 1.6], branch=branch).table
    assert (table["status"] == "converged").all()
    for _, row in table.iterrows():
        ref = wr.overdriven(h2_air, row["det_vel_m_s"], T1, P1, strong=branch == "strong")
        for column, key in (("p_p1", "p"), ("t_t1", "t"), ("rho_rho1", "rho")):
            assert relative(row[column], ref[key]) < TOLERANCE, (row["overdrive"], column)
        assert (row["mach2"] < 1.0) == (branch == "strong")
    by_speed = vorel.detonation(H2_AIR, p=P1, t=T1, u=list(table["det_vel_m_s"]), branch=branch).table
    np.testing.assert_allclose(by_speed["p_p1"], table["p_p1"], rtol=1e-9)


def test_overdrive_towards_one_recovers_the_cj_point(h2_air):
    cj_ref = h2_air.chapman_jouguet(T1, P1)
    cj = vorel.detonation(H2_AIR, p=P1, t=T1).table.iloc[0]
    at_one = vorel.detonation(H2_AIR, p=P1, t=T1, overdrive=1.0).table.iloc[0]
    assert at_one["p_p1"] == pytest.approx(cj["p_p1"], rel=1e-9)
    assert at_one["mach2"] == pytest.approx(1.0, abs=1e-3)
    gaps = []
    for factor in (1e-2, 1e-4):
        strong, weak = (vorel.detonation(H2_AIR, p=P1, t=T1, overdrive=1 + factor, branch=b).table.iloc[0]
                        for b in ("strong", "weak"))
        assert weak["p_p1"] < cj_ref["p"] < strong["p_p1"]
        gaps.append(strong["p_p1"] - weak["p_p1"])
    # the branches part as the square root of the overdrive: they meet at the CJ point
    assert gaps[0] / gaps[1] == pytest.approx(10.0, rel=0.05)
    assert relative(0.5 * (strong["p_p1"] + weak["p_p1"]), cj_ref["p"]) < TOLERANCE
    assert relative(0.5 * (strong["t_t1"] + weak["t_t1"]), cj_ref["t"]) < TOLERANCE


def test_reflected_cj_state_from_the_lab_frame_jump_conditions(h2_air):
    table = vorel.detonation(H2_AIR, p=P1, t=T1, reflected=True).table
    assert list(table["station"]) == ["detonation", "reflected"]
    ref = wr.reflected_cj(h2_air, T1, P1)
    back = table.iloc[1]
    assert back["status"] == "converged"
    assert relative(back["p_p1"], ref["p"]) < TOLERANCE
    assert relative(back["t_t1"], ref["t"]) < TOLERANCE
    assert relative(back["u_reflected_m_s"], ref["speed"]) < TOLERANCE


def test_a_detonation_below_the_cj_speed_is_a_failed_row():
    table = vorel.detonation(H2_AIR, p=P1, t=T1, overdrive=[0.95, 1.1]).table
    assert list(table["status"]) == ["failed", "converged"]
    assert table["kind"].iloc[0] == "below_cj"
    assert "Chapman-Jouguet speed" in table["message"].iloc[0] and math.isnan(table["p_p1"].iloc[0])


@pytest.mark.parametrize("gas, frozen, mach1, beta", [("argon", True, 3.0, [30.0, 70.0]),
                                                      ("air", True, 5.0, [25.0, 60.0]),
                                                      ("air", False, 8.0, [20.0, 45.0, 80.0])])
def test_oblique_shock_is_the_normal_shock_of_the_normal_component(gas, frozen, mach1, beta):
    reactants, moles = GASES[gas]
    table = vorel.oblique_shock(reactants, 1.0, 300.0, mach1=mach1, beta=beta, frozen=frozen).table
    vorel.equilibrium_points(reactants, "tp", p=1.0, t=3000.0)  # the engine holds the case's species
    case = wr.engine_case(moles)
    a1 = case.gas1(300.0, 1.0)["a"]
    for _, row in table.iterrows():
        assert row["un1_m_s"] == pytest.approx(mach1 * a1 * math.sin(math.radians(row["beta_deg"])), rel=1e-9)
        ref = case.incident_shock(row["un1_m_s"], 300.0, 1.0, "frozen" if frozen else "eq")
        for column, key in (("p_p1", "p"), ("t_t1", "t"), ("rho_rho1", "rho")):
            assert relative(row[column], ref[key]) < 1e-6, (row["beta_deg"], column)
        b = math.radians(row["beta_deg"])
        assert math.tan(b - math.radians(row["theta_deg"])) == pytest.approx(math.tan(b) / ref["rho"], rel=1e-6)


def perfect_theta(mach, beta, gamma=5.0 / 3.0):
    return math.atan(2.0 / math.tan(beta) * (mach ** 2 * math.sin(beta) ** 2 - 1)
                     / (mach ** 2 * (gamma + math.cos(2 * beta)) + 2))


@pytest.mark.parametrize("branch", ["weak", "strong"])
def test_frozen_argon_follows_the_perfect_gas_theta_beta_mach_relation(branch):
    table = vorel.oblique_shock(ARGON, 1.0, 300.0, mach1=[2.0, 6.0], theta=[5.0, 15.0], frozen=True,
                                branch=branch).table
    assert (table["status"] == "converged").all()
    for _, row in table.iterrows():
        assert math.degrees(perfect_theta(row["mach1"], math.radians(row["beta_deg"]))) == \
            pytest.approx(row["theta_deg"], rel=1e-6)
        mu = math.degrees(math.asin(1 / row["mach1"]))
        assert (row["beta_deg"] < 60.0) == (branch == "weak") and row["beta_deg"] > mu
    # the detachment angle of a perfect gas: the largest theta of the relation
    betas = np.radians(np.linspace(30.0, 89.9, 60001))
    most = max(perfect_theta(2.0, b) for b in betas)
    assert table["theta_max_deg"].iloc[0] == pytest.approx(math.degrees(most), rel=1e-6)


@pytest.mark.parametrize("wave, reactants, mach1", [("shock", AIR, 5.0), ("detonation", H2_AIR, 7.0)])
def test_the_detachment_angle_is_the_polars_maximum(wave, reactants, mach1):
    oblique = vorel.oblique_shock if wave == "shock" else vorel.oblique_detonation
    row = oblique(reactants, 1.0, T1, mach1=mach1, theta=25.0).table.iloc[0]
    curve = vorel.polar(reactants, 1.0, T1, mach1=mach1, wave=wave, points=400).table
    assert (curve["status"] == "converged").all()
    assert curve["theta_deg"].max() <= row["theta_max_deg"] + 1e-9
    assert curve["theta_deg"].max() == pytest.approx(row["theta_max_deg"], abs=2e-3)
    beyond = oblique(reactants, 1.0, T1, mach1=mach1, theta=row["theta_max_deg"] + 0.5).table.iloc[0]
    assert beyond["status"] == "failed" and f"{row['theta_max_deg']:.6g} deg" in beyond["message"]


def test_oblique_detonation_burns_on_the_strong_branch_above_the_cj_speed(h2_air):
    table = vorel.oblique_detonation(H2_AIR, P1, T1, mach1=7.0, beta=[30.0, 50.0, 75.0]).table
    cj = h2_air.chapman_jouguet(T1, P1)
    assert table["status"].iloc[0] == "failed" and "CJ wave angle" in table["message"].iloc[0]
    for _, row in table.iloc[1:].iterrows():
        ref = wr.overdriven(h2_air, row["un1_m_s"], T1, P1, strong=True)
        assert row["un1_m_s"] > cj["vel"]
        assert relative(row["p_p1"], ref["p"]) < TOLERANCE and relative(row["t_t1"], ref["t"]) < TOLERANCE


def test_reflected_polar_starts_at_the_incident_deflection(tmp_path):
    curve = vorel.polar(AIR, 1.0, 300.0, mach1=5.0, reflected=True, theta=15.0, points=40)
    table = curve.table
    incident = table[table["station"] == "incident"]
    reflected = table[table["station"] == "reflected"]
    assert len(incident) == len(reflected) == 40 and (table["status"] == "converged").all()
    weak = vorel.oblique_shock(AIR, 1.0, 300.0, mach1=5.0, theta=15.0).table.iloc[0]
    # a weak reflected wave leaves the gas behind the incident one nearly as it was
    first = reflected.sort_values("beta_deg").iloc[0]
    assert first["theta_deg"] == pytest.approx(15.0, abs=0.5) and first["theta_deg"] < 15.0
    assert first["p_p1"] == pytest.approx(weak["p_p1"], rel=2e-2)
    assert reflected["p_p1"].min() >= weak["p_p1"] * (1 - 1e-9)
    path = tmp_path / "polar.png"
    vorel.plot_polar(curve, path=str(path))
    assert path.stat().st_size > 0


@pytest.mark.parametrize("func, kwargs, argument", [
    (vorel.oblique_shock, dict(mach1=5), "theta and beta"),
    (vorel.oblique_shock, dict(mach1=5, u1=1000, theta=10), "u1 and mach1"),
    (vorel.oblique_shock, dict(mach1=5, beta=95), "beta"),
    (vorel.oblique_shock, dict(mach1=5, theta=10, branch="middle"), "branch"),
    (vorel.polar, dict(mach1=5, reflected=True), "theta"),
    (vorel.polar, dict(mach1=5, wave="detonation", frozen=True), "frozen"),
    (vorel.polar, dict(mach1=5, points=2), "points"),
])
def test_bad_arguments_are_named(func, kwargs, argument):
    with pytest.raises(ValueError, match=argument):
        func(AIR, 1.0, 300.0, **kwargs)


@pytest.mark.parametrize("kwargs, argument", [(dict(overdrive=1.2, u=2000), "overdrive and u"),
                                              (dict(overdrive=1.2, branch="fast"), "branch"),
                                              (dict(reflected=True, report=True), "report")])
def test_bad_detonation_arguments_are_named(kwargs, argument):
    with pytest.raises(ValueError, match=argument):
        vorel.detonation(H2_AIR, p=P1, t=T1, **kwargs)


def test_a_reactant_outside_the_library_gases_is_refused():
    with pytest.raises(ValueError, match="gas of the library"):
        vorel.oblique_shock([Reactant("H2(L)", temperature=20.0), Reactant("O2", role="oxid")], 1.0, 300.0,
                            mach1=5, theta=10)


STEAM = [Reactant("H2", amount=2, basis="mole"), Reactant("O2", role="oxid", amount=1, basis="mole"),
         Reactant("H2O", role="oxid", amount=3, basis="mole")]
STEAM_MOLES = [("H2", 2.0), ("O2", 1.0), ("H2O", 3.0)]


def test_reactants_that_could_react_among_themselves_stay_as_given_ahead_of_the_wave():
    """Hydrogen and oxygen beside steam: an equilibrium among the reactant species alone
    would burn the gas ahead to water, so it is held species by species. A frozen oblique
    shock equals the engine's own frozen normal shock of the normal component (its
    reactant enthalpies: another path), and an overdriven detonation lies on the
    equilibrium Hugoniot of the reference."""
    oblique = vorel.oblique_shock(STEAM, 1.0, 300.0, mach1=3, beta=60, frozen=True).table.iloc[0]
    assert (oblique["x_H2"], oblique["x_O2"], oblique["x_H2O"]) == pytest.approx((1 / 3, 1 / 6, 1 / 2), rel=1e-9)
    normal = vorel.shock(STEAM, p=1.0, t=300.0, u1=[oblique["un1_m_s"]], frozen=True).table.iloc[0]
    for column in ("t_K", "p_p1"):
        assert relative(oblique[column], normal[column]) < 1e-6, column
    vorel.equilibrium_points(STEAM, "tp", p=P1, t=3000.0)  # the engine now holds the case's species
    case = wr.engine_case(STEAM_MOLES)
    row = vorel.detonation(STEAM, p=P1, t=300.0, overdrive=[1.2]).table.iloc[0]
    ref = wr.overdriven(case, row["det_vel_m_s"], 300.0, P1, strong=True)
    for column, key in (("p_p1", "p"), ("t_t1", "t"), ("rho_rho1", "rho")):
        assert relative(row[column], ref[key]) < TOLERANCE, column
