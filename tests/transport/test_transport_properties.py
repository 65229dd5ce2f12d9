"""Transport properties against Cantera on the same parameters and the same species data:
pure-species viscosity and conductivity through the bundled library's fits, mixtures of
equilibrium products against Cantera's mixture-averaged model, the reacting conductivity
of dissociating hydrogen against the closed-form result for one reaction, and the
equilibrium heat capacity of the reacting mixture."""

import math
import os
import sys

import cantera as ct
import numpy as np
import pytest

import py_vorel
from support import run_case
from support.measured_transport import CASES, MEASURED

RR = 8314.51
TOOLS = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "tools")
# The species files of the bundled library's parameters, in the order it takes them.
SOURCES = ("air.yaml", "h2o2.yaml", "gri30.yaml", "gri30_ion.yaml")
CANTERA_NAMES = {"Ar": "AR", "CHO": "HCO", "CNO": "NCO", "N2H": "NNH", "C2HO": "HCCO", "C2H2O": "CH2CO"}


def cantera_species():
    found = {}
    for f in SOURCES:
        for sp in ct.Species.list_from_file(f):
            found.setdefault(sp.name, sp)
    return found


SPECIES = cantera_species()


def run(directory, lines):
    report = run_case(directory, lines, read_data=1)
    assert report is not None and py_vorel.indx.npt[()] > 0
    return report


# Cantera fits each species' values over its phase's temperature range before it mixes
# them; a reference phase spans the species library's range that holds the temperature
# (200-1000, 1000-6000 or 6000-20000 K), as the bundled fits were made.
WINDOWS = (200.0, 1000.0, 6000.0, 20000.0)


def window(t):
    return next((lo, hi) for lo, hi in zip(WINDOWS, WINDOWS[1:]) if t <= hi)


def engine_gas(names, t):
    """A Cantera gas of the named engine gases with the engine's coefficient sets (as
    loaded for the last case) and every transport parameter of the species files, over
    the window that holds t."""
    prod = [py_vorel.cdata.prod[j].decode().strip() for j in range(1, int(py_vorel.indx.ng) + 1)]
    tg = [float(v) for v in py_vorel.therm.tg]
    lo, hi = window(t)
    species = []
    for name in names:
        j = prod.index(name)
        src = SPECIES[CANTERA_NAMES.get(name, name)]
        regions = [[max(lo, tg[k]), min(hi, tg[k + 1]), *py_vorel.therm.coef[j, :, k]] for k in range(3)
                   if max(lo, tg[k]) < min(hi, tg[k + 1])]
        s = ct.Species(name, src.composition)
        s.thermo = ct.Nasa9PolyMultiTempRegion(lo, hi, 1e5, np.hstack([[len(regions)]] + regions))
        s.transport = src.transport
        species.append(s)
    return ct.Solution(thermo="ideal-gas", species=species, transport_model="mixture-averaged")


PURE = [("H2", (300, 700, 1500, 3000, 4500)), ("H", (300, 700, 1500, 3000, 4500)),
        ("OH", (300, 700, 1500, 3000, 4500)), ("CO", (300, 700, 1500, 3000, 4500)),
        ("CO2", (300, 700, 1500, 3000, 4500)), ("CH4", (300, 700, 1500, 3000)),
        ("HO2", (300, 700, 1500, 3000)),
        # air species: a third range up to 15000 K
        ("N2", (300, 700, 1500, 3000, 4500, 8000, 12000)), ("O2", (300, 700, 1500, 3000, 4500, 8000, 12000)),
        ("NO", (300, 700, 1500, 3000, 4500, 8000, 12000)), ("N", (300, 1500, 4500, 8000, 14000)),
        ("O", (300, 1500, 4500, 8000, 14000)), ("Ar", (300, 1500, 4500, 8000, 14000))]


@pytest.mark.parametrize("name, temperatures", PURE)
def test_pure_species_within_half_a_percent_of_cantera(library_dir, name, temperatures):
    # A case of the one species: its mixture viscosity and frozen conductivity are the
    # species' own (vis = eta/1000 millipoise, confro = lambda/1000 mW/(cm K)).
    run(library_dir, ["prob tp p,bar=1 t,k=" + ",".join(str(t) for t in temperatures),
                      f"reac name {name} moles=1 t,k=298.15", f"only {name}", "outp siunit transport", "end"])
    for i, t in enumerate(temperatures):
        gas = engine_gas([name], t)
        gas.TP = t, 1e5
        vis = py_vorel.trpts.vis[i] * 1e-4           # millipoise -> Pa s
        con = py_vorel.trpts.confro[i] * 0.1         # mW/(cm K) -> W/(m K)
        assert vis == pytest.approx(gas.viscosity, rel=5e-3), (name, t)
        assert con == pytest.approx(gas.thermal_conductivity, rel=5e-3), (name, t)


def point_against_cantera(directory, prob, reac, t):
    """Engine and Cantera frozen viscosity and conductivity of the equilibrium products at
    t (one point per run: trnp holds the last point's set)."""
    run(directory, [f"prob tp p,bar=1 t,k={t} {prob}", reac, "outp siunit transport", "end"])
    nm = int(py_vorel.trnp.nm)
    names = [py_vorel.cdata.prod[py_vorel.trnp.ind[i]].decode().strip() for i in range(nm)]
    xs = dict(zip(names, py_vorel.trnp.xs[:nm]))
    # Species of the set without parameters in the files are left to the engine's
    # estimates; they are traces, and the reference leaves them out.
    known = [n for n in names if CANTERA_NAMES.get(n, n) in SPECIES]
    assert sum(xs[n] for n in known) > 0.9999
    gas = engine_gas(known, t)
    gas.TPX = t, 1e5, {n: xs[n] for n in known}
    return (py_vorel.trpts.vis[0] * 1e-4, gas.viscosity), (py_vorel.trpts.confro[0] * 0.1, gas.thermal_conductivity)


MIXTURES = {
    "H2/O2": ("o/f=8", "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"),
    "CH4/air": ("phi=1", "reac fuel CH4 moles=1 t,k=298.15 oxid Air moles=1 t,k=298.15"),
}


@pytest.fixture(scope="module")
def mixture_spread(library_dir):
    """Per mixture: (T, viscosity and conductivity relative to Cantera's mixture-averaged
    model) at 1000-3500 K, printed (pytest -s) as the spread to report."""
    spread = {}
    for mixture, (prob, reac) in sorted(MIXTURES.items()):
        rows = []
        for t in (1000, 1500, 2000, 2500, 3000, 3500):
            (ve, vc), (ce, cc) = point_against_cantera(library_dir, prob, reac, t)
            rows.append((t, ve / vc - 1.0, ce / cc - 1.0))
        print(f"\n{mixture}: T, viscosity and frozen conductivity against Cantera (%)")
        for t, dv, dc in rows:
            print(f"  {t:6d} {100 * dv:+7.2f} {100 * dc:+7.2f}")
        spread[mixture] = rows
    return spread


@pytest.mark.parametrize("mixture", sorted(MIXTURES))
def test_mixture_viscosity_within_three_percent(mixture_spread, mixture):
    # The mixing rules differ (interaction factors here, Cantera's own combination
    # there), so the two agree only to a spread.
    assert max(abs(dv) for _, dv, _ in mixture_spread[mixture]) < 0.03


@pytest.mark.parametrize("mixture", sorted(MIXTURES))
def test_mixture_conductivity_within_the_spread_of_the_rules(mixture_spread, mixture):
    # Below 3000 K the two rules agree within about 5 %; with many H atoms (3000-3500 K)
    # the frozen-conductivity rule comes out lower, by up to 13 % for CH4/air. The bound
    # catches a wrong unit, a lost species or a mixing factor gone astray, which move it
    # by far more.
    rows = mixture_spread[mixture]
    assert max(abs(dc) for t, _, dc in rows if t < 3000) < 0.06
    assert max(abs(dc) for _, _, dc in rows) < 0.15


@pytest.mark.xfail(strict=True, reason="the frozen-conductivity mixing rule gives 5.5-7.5 % (H2/O2) and up to "
                                       "13 % (CH4/air) below the mixture-averaged model at 3000-3500 K")
@pytest.mark.parametrize("mixture", sorted(MIXTURES))
def test_mixture_conductivity_within_five_percent(mixture_spread, mixture):
    assert max(abs(dc) for _, _, dc in mixture_spread[mixture]) < 0.05


@pytest.mark.parametrize("t", [3000, 3500, 4000, 4500, 5000])
def test_reacting_conductivity_of_dissociating_hydrogen(library_dir, t):
    # One reaction H2 = 2H in a binary mixture (x = x_H, 1 - x = x_H2). Atoms do not
    # diffuse on the whole, so the molar fluxes obey N_H2 = -N_H/2, and the binary law
    # N_H - x (N_H + N_H2) = -c D grad x gives N_H = -c D grad x / (1 - x/2). The heat
    # carried is q = N_H h_H + N_H2 h_H2 = N_H dH/2 with dH = 2 h_H - h_H2. Equilibrium,
    # x^2/(1 - x) = K/P with dlnK/dT = dH/(R T^2), gives
    # dx/dT = dH/(R T^2) x (1 - x)/(x + 2 (1 - x)); and 1 - x/2 = (x + 2 (1 - x))/2. So
    #     lambda_R = c D (dH^2/(R T^2)) x (1 - x) / (x + 2 (1 - x))^2,
    # with dH/(R T) = 2 H0/RT(H) - H0/RT(H2). The binary data are the interaction
    # viscosity eta_12 of the pair (the pure-species formula with twice the reduced
    # mass), and the kinetic-theory relation of diffusion to it: n D_12 = (3/16)
    # sqrt(2 pi k T/mu)/(pi sigma^2 Omega11), eta_12 = (5/16) sqrt(2 pi mu k T)/(pi sigma^2
    # Omega22), so c D = (3/5) A* eta_12 (W1 + W2)/(W1 W2) with A* = Omega22/Omega11 = 1.1.
    run(library_dir, [f"prob tp p,bar=1 t,k={t}", "reac name H2 moles=1 t,k=298.15", "only H H2",
                      "outp siunit transport", "end"])
    assert int(py_vorel.trnp.nm) == 2
    ind = [int(py_vorel.trnp.ind[i]) for i in range(2)]
    names = [py_vorel.cdata.prod[j].decode().strip() for j in ind]
    h, h2 = names.index("H"), names.index("H2")
    x = py_vorel.trnp.xs[h]
    w1, w2 = py_vorel.trnp.wmol[h], py_vorel.trnp.wmol[h2]
    eta12 = py_vorel.trnp.eta[h, h2] * 1e-7                      # micropoise -> Pa s
    c_d = 0.6 * 1.1 * eta12 * (w1 + w2) / (w1 * w2)              # kmol/(m s)
    dh_rt = 2.0 * py_vorel.therm.h0[ind[h] - 1] - py_vorel.therm.h0[ind[h2] - 1]
    expected = c_d * RR * dh_rt ** 2 * x * (1.0 - x) / (x + 2.0 * (1.0 - x)) ** 2   # W/(m K)
    reacting = (py_vorel.trpts.coneql[0] - py_vorel.trpts.confro[0]) * 0.1
    assert 0.01 < x < 0.99
    assert reacting == pytest.approx(expected, rel=0.02)


def test_equilibrium_heat_capacity_and_prandtl_where_dissociation_peaks(library_dir):
    # H2/O2 products at 1 bar: the heat capacity with reactions against Cantera's
    # equilibrium heat capacity (enthalpy differences of equilibrated states) on the
    # same species; the Prandtl numbers are shown at each temperature (pytest -s).
    temps = [2000, 2500, 3000, 3250, 3500, 3750, 4000]
    run(library_dir, ["prob tp p,bar=1 t,k=" + ",".join(map(str, temps)) + " o/f=8",
                      "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "outp siunit transport", "end"])
    tr = py_vorel.trpts
    cpeql, cpfro = tr.cpeql[:7].copy(), tr.cpfro[:7].copy()
    preql, prfro = tr.preql[:7].copy(), tr.prfro[:7].copy()
    gas = engine_gas(["H", "H2", "O", "O2", "OH", "H2O", "HO2", "H2O2"], 2000.0)
    print("\n     T   cp eql   cp fro  Pr eql  Pr fro")
    for i, t in enumerate(temps):
        hs = []
        for dt in (-1.0, 1.0):
            gas.TPY = t + dt, 1e5, {"H2": 1.0, "O2": 8.0}
            gas.equilibrate("TP")
            hs.append(gas.enthalpy_mass)
        cp_eq = (hs[1] - hs[0]) / 2.0 / 1000.0 * RR / ct.gas_constant   # kJ/(kg K), the engine's R
        print(f"  {t:5d} {cpeql[i]:8.4f} {cpfro[i]:8.4f} {preql[i]:7.4f} {prfro[i]:7.4f}")
        assert cpeql[i] == pytest.approx(cp_eq, rel=0.01), t
    peak = int(np.argmax(cpeql / cpfro))
    assert temps[peak] in (3500, 3750, 4000)
    assert 0.3 < preql[peak] < 1.0 and 0.3 < prfro[peak] < 1.0


# Where the model of the species files itself stands off the measurements: the
# conductivities of CO2 and CH4 at 300 K and of air at 1000 K are 4-6 % high, and H2O
# vapour (a polar molecule) is 4 % high in viscosity and 41 % in conductivity; the
# bundled fits follow the model within 0.5 %.
MODEL_OFF = {("CO2", 300.0, "conductivity"), ("CH4", 300.0, "conductivity"), ("Air", 1000.0, "conductivity"),
             ("H2O", 400.0, "viscosity"), ("H2O", 400.0, "conductivity")}


@pytest.mark.parametrize("gas, t, prop, measured, source", [
    pytest.param(gas, t, prop, value, source, id=f"{gas}-{t:g}-{prop}",
                 marks=[pytest.mark.xfail(strict=True, reason="the species files' model is off the measurement")]
                 if (gas, t, prop) in MODEL_OFF else [])
    for gas, t, vis, con, source in MEASURED for prop, value in (("viscosity", vis), ("conductivity", con))])
def test_pure_gases_within_three_percent_of_measurement(library_dir, gas, t, prop, measured, source):
    reac, only = CASES[gas]
    run(library_dir, [f"prob tp p,bar=1.01325 t,k={t}", reac, only, "outp siunit transport", "end"])
    got = py_vorel.trpts.vis[0] * 100.0 if prop == "viscosity" else py_vorel.trpts.confro[0] * 100.0
    assert got == pytest.approx(measured, rel=0.03), (gas, t, prop, source)


# Mixtures whose pairs have no binary data in the library (NH3 and N2O, NO2 have none):
# the engine estimates each pair's viscosity from the pure ones. The reference for the
# frozen conductivity is the engine's mixing rule, lambda = sum x_i lambda_i / sum_j x_j
# psi_ij, written out here on Cantera's pure values, with the pair estimate (or, for
# H2-N2, the kinetic-theory pair viscosity the library holds).
ESTIMATED = [
    ("NH3/N2", "reac name NH3 moles=1 t,k=298.15 name N2 moles=1 t,k=298.15", "only NH3 N2", 1.0, 300.0),
    ("NH3/N2", "reac name NH3 moles=1 t,k=298.15 name N2 moles=1 t,k=298.15", "only NH3 N2", 1.0, 1000.0),
    ("NH3/H2", "reac name NH3 moles=1 t,k=298.15 name H2 moles=1 t,k=298.15", "only NH3 H2", 1.0, 300.0),
    ("NH3/H2", "reac name NH3 moles=1 t,k=298.15 name H2 moles=1 t,k=298.15", "only NH3 H2", 1.0, 1000.0),
    # decomposed hydrazine, 3 N2H4 -> 4 NH3 + N2, then the ammonia partly dissociated
    ("N2H4 products", "reac name NH3 moles=4 t,k=298.15 name N2 moles=1 t,k=298.15 name H2 moles=2 t,k=298.15",
     "only NH3 N2 H2", 100.0, 600.0),
    ("NO2/N2O", "reac name NO2 moles=1 t,k=298.15 name N2O moles=1 t,k=298.15", "only NO2 N2O", 1.0, 600.0),
]


def estimated_pair(eta_i, eta_j, w_i, w_j):
    return 5.656854 * eta_i * math.sqrt(w_j / (w_i + w_j)) / (1.0 + math.sqrt(eta_i / eta_j * math.sqrt(w_j / w_i))) ** 2


def frozen_conductivity(names, x, w, eta, lam, pair):
    total = 0.0
    for i, a in enumerate(names):
        psi_sum = 0.0
        for j, b in enumerate(names):
            if i == j:
                psi_sum += x[j]
                continue
            eta_ij = pair(a, b)
            phi = 2.0 * w[j] * eta[i] / ((w[i] + w[j]) * eta_ij)
            psi = phi * (1.0 + 2.41 * (w[i] - w[j]) * (w[i] - 0.142 * w[j]) / (w[i] + w[j]) ** 2)
            psi_sum += x[j] * psi
        total += x[i] * lam[i] / psi_sum
    return total


@pytest.mark.parametrize("mixture, reac, only, p, t", ESTIMATED, ids=[f"{m}-{t:g}" for m, *_, t in ESTIMATED])
def test_mixtures_of_estimated_pairs(library_dir, mixture, reac, only, p, t):
    sys.path.insert(0, TOOLS)
    try:
        import build_trans_inp as tool
    finally:
        sys.path.remove(TOOLS)
    run(library_dir, [f"prob tp p,bar={p} t,k={t}", reac, only, "outp siunit transport", "end"])
    nm = int(py_vorel.trnp.nm)
    xs = {py_vorel.cdata.prod[py_vorel.trnp.ind[i]].decode().strip(): float(py_vorel.trnp.xs[i]) for i in range(nm)
          if py_vorel.trnp.xs[i] > 0.0}
    names = list(xs)
    assert len(names) >= 2
    vis, con = py_vorel.trpts.vis[0] * 1e-4, py_vorel.trpts.confro[0] * 0.1   # Pa s, W/(m K)
    gas = engine_gas(names, t)
    gas.TPX = t, p * 1e5, xs
    assert vis == pytest.approx(gas.viscosity, rel=0.01)

    w, eta, lam = [], [], []
    for name in names:
        pure = engine_gas([name], t)
        pure.TP = t, p * 1e5
        w.append(pure.mean_molecular_weight)
        eta.append(pure.viscosity)
        lam.append(pure.thermal_conductivity)
    params = {n: (w[k], SPECIES[n].transport.diameter * 1e10, SPECIES[n].transport.well_depth / tool.KB)
              for k, n in enumerate(names)}

    def pair(a, b):
        if a in tool.PAIR_SPECIES and b in tool.PAIR_SPECIES:
            return tool.interaction_viscosity(params[a], params[b], t) * 1e-7
        i, j = names.index(a), names.index(b)
        return estimated_pair(eta[i], eta[j], w[i], w[j])

    x = [xs[n] for n in names]
    expected = frozen_conductivity(names, x, w, eta, lam, pair)
    assert con == pytest.approx(expected, rel=0.01)
    cp = py_vorel.trpts.cpfro[0] * 1000.0
    assert cp == pytest.approx(gas.cp_mass * RR / ct.gas_constant, rel=1e-4)
    assert py_vorel.trpts.prfro[0] == pytest.approx(cp * gas.viscosity / expected, rel=0.015)
