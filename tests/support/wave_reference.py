"""Independent references for detonations and shock waves, on Cantera, with exactly the
species data of the library the engine reads (the same lib.Entry records that are
written into its "thermo.lib") and the engine's atomic weights.

- `Case` holds the products the engine selects for a set of elements (every library gas
  made of them), as one Cantera ideal gas, and the reactants as a second, unreacted gas
  whose species use their coefficient ranges as the reactant-enthalpy routine does (all
  three for a product gas, whose third range the library builds when its data stop short
  of it; a reactant record's last range carried on past its data).
- `chapman_jouguet` is the CJ state as the minimum wave speed over the equilibrium
  Hugoniot: for each burned pressure the burned temperature that meets the Hugoniot
  h2 - h1 = (P2 - P1)(v1 + v2)/2, and the wave speed D^2 = v1^2 (P2 - P1)/(v1 - v2),
  minimised over P2 by golden-section search.
- `incident_shock` and `reflected_shock` solve the Rankine-Hugoniot equations of a normal
  shock for given speeds (mass, momentum, energy), with the shocked gas in equilibrium
  or with the composition of the gas ahead, by Newton's method on (T, P) with numerical
  derivatives.

Ratios do not depend on the gas constant (every energy and every P*v scales with it);
speeds scale with its square root, and are returned on the engine's constant RR.
"""

import math

import cantera as ct
import numpy as np

from . import thermo_lib_writer as lib

RR = 8314.51
# The engine's element table (its atomic weights give the per-kilogram basis).
ATOMIC_WEIGHTS = {"H": 1.00794, "O": 15.9994, "C": 12.0107, "N": 14.0067, "AR": 39.948, "E": 5.4858e-4}
SPEED = math.sqrt(RR / ct.gas_constant)  # Cantera speeds to the engine's gas constant


def _element(symbol):
    s = symbol.strip().upper()
    return "E" if s == "E" else s[0] + s[1:].lower()


def _species(entry, frozen=False):
    name = entry.name.lstrip("*")
    comp = ", ".join(f"{_element(s)}: {n!r}" for s, n in entry.formula)
    if frozen and len(entry.sets) < 3:
        bounds, sets = [lib.TG[0], lib.TG[1], lib.TG[3]], entry.sets[:2]
    else:
        bounds, sets = list(lib.TG), entry.sets[:3]
    data = "".join(f"    - [{', '.join(repr(float(v)) for v in s)}]\n" for s in sets)
    return (f"- name: '{name}'\n  composition: {{{comp}}}\n  thermo:\n    model: NASA9\n"
            f"    reference-pressure: 1 bar\n    temperature-ranges: [{', '.join(repr(b) for b in bounds)}]\n"
            f"    data:\n{data}")


def _solution(entries, symbols, frozen=False):
    elements = "".join(f"- symbol: {_element(s)}\n  atomic-weight: {ATOMIC_WEIGHTS[s]!r}\n" for s in symbols)
    names = ", ".join(f"'{e.name.lstrip('*')}'" for e in entries)
    element_list = ", ".join(_element(s) for s in symbols)
    yaml = (f"elements:\n{elements}phases:\n- name: gas\n  thermo: ideal-gas\n  elements: [{element_list}]\n"
            f"  species: [{names}]\n  state: {{T: 300.0, P: 1 bar}}\nspecies:\n"
            + "".join(_species(e, frozen) for e in entries))
    return ct.Solution(yaml=yaml)


def _root(f, a, b, rtol=1e-13):
    """The root of f (rising in its argument) near [a, b]: the bracket is widened until
    f changes sign, then narrowed by the Illinois form of regula falsi. f returns (value,
    state); the state at the root is returned."""
    fa, _ = f(a)
    fb, sb = f(b)
    while fa > 0.0:
        a, fa = a * 0.8, f(a * 0.8)[0]
    while fb < 0.0:
        b = b * 1.25
        fb, sb = f(b)
    side = 0
    s = sb
    for _ in range(200):
        c = b - fb * (b - a) / (fb - fa)
        fc, s = f(c)
        if fc == 0.0 or abs(b - a) < rtol * c:
            return s
        if fc > 0.0:
            b, fb = c, fc
            if side == 1:
                fa *= 0.5
            side = 1
        else:
            a, fa = c, fc
            if side == -1:
                fb *= 0.5
            side = -1
        if abs(b - a) < rtol * c:
            return s
    raise RuntimeError("no root")


def formula_weight(entry):
    return sum(n * ATOMIC_WEIGHTS[s.upper()] for s, n in entry.formula)


class Case:
    """Products and reactants of one mixture.

    gases: the library's gases (lib.Entry); reactants: [(entry, moles)] of the unreacted
    mixture (any scale)."""

    def __init__(self, gases, reactants):
        symbols = []
        for e, _ in reactants:
            for s, _ in e.formula:
                if s.upper() not in symbols:
                    symbols.append(s.upper())
        self.symbols = symbols
        products = [e for e in gases if all(s.upper() in symbols for s, _ in e.formula)]
        if any(s == "E" for s in symbols):
            raise ValueError("the reactants carry no charge")
        ionic = [e for e in gases if any(s.upper() == "E" for s, _ in e.formula)
                 and all(s.upper() in symbols + ["E"] for s, _ in e.formula)]
        self.products = products
        self.ionic = ionic
        self.burned = _solution(products, symbols)
        self.burned_ions = _solution(products + ionic, symbols + ["E"]) if ionic else None
        self.unburned = _solution([e for e, _ in reactants], symbols, frozen=True)
        mass = sum(n * formula_weight(e) for e, n in reactants)
        self.moles = {e.name.lstrip("*"): n / mass for e, n in reactants}  # kmol per kg
        self.atoms = {s: sum(n * c for e, n in reactants for t, c in e.formula if t.upper() == s) / mass
                      for s in symbols}

    # ------------------------------------------------------------ states

    def gas1(self, t, p):
        """The unreacted mixture at t K, p bar."""
        g = self.unburned
        g.TPX = t, p * 1e5, self.moles
        return dict(T=t, P=p * 1e5, h=g.enthalpy_mass, v=1.0 / g.density, M=g.mean_molecular_weight,
                    cp=g.cp_mass, gamma=g.cp_mass / g.cv_mass, a=g.sound_speed * SPEED)

    def equilibrium(self, t, p, ions=False):
        """The equilibrium of the mixture's elements at t K, p Pa."""
        g = self.burned_ions if ions else self.burned
        x = {}
        for s, n in self.atoms.items():
            name = next(e.name.lstrip("*") for e in (self.products + self.ionic)
                        if len(e.formula) == 1 and e.formula[0][0].upper() == s and e.formula[0][1] == 1.0)
            x[name] = n
        if ions:
            x["e-"] = 1e-12 * sum(x.values())
            x["NO+"] = x["e-"]
        g.TPX = t, p, x
        g.equilibrate("TP", rtol=1e-14, max_steps=10000)
        return dict(T=t, P=p, h=g.enthalpy_mass, v=1.0 / g.density, M=g.mean_molecular_weight)

    def frozen(self, t, p):
        """The unreacted composition at t K, p Pa."""
        g = self.unburned
        g.TPX = t, p, self.moles
        return dict(T=t, P=p, h=g.enthalpy_mass, v=1.0 / g.density, M=g.mean_molecular_weight)

    # ------------------------------------------------------------ detonation

    def hugoniot(self, p2, state1, t=3000.0):
        """The equilibrium state at p2 Pa on the Hugoniot of state1: the Hugoniot's
        residual rises with T, so a bracket kept by regula falsi (Illinois) finds it."""
        def f(t):
            s = self.equilibrium(t, p2)
            return s["h"] - state1["h"] - 0.5 * (p2 - state1["P"]) * (state1["v"] + s["v"]), s
        return _root(f, 0.9 * t, 1.1 * t)

    def chapman_jouguet(self, t1, p1):
        """The CJ detonation from t1 K, p1 bar: P2/P1, T2/T1, M2/M1, rho2/rho1, the wave
        speed D (m/s) and its Mach number."""
        s1 = self.gas1(t1, p1)
        state = {}

        def speed(lnp):
            p2 = math.exp(lnp)
            s = self.hugoniot(p2, s1, state.get("t", 3000.0))
            state["t"] = s["T"]
            if s["v"] >= s1["v"]:
                return math.inf, s  # no compression: the weak branch, no detonation
            d2 = s1["v"] ** 2 * (p2 - s1["P"]) / (s1["v"] - s["v"])
            return math.sqrt(d2), s

        lo, hi = math.log(s1["P"] * 2.0), math.log(s1["P"] * 100.0)
        g = (math.sqrt(5.0) - 1.0) / 2.0
        a, b = hi - g * (hi - lo), lo + g * (hi - lo)
        fa, fb = speed(a)[0], speed(b)[0]
        while hi - lo > 1e-9:
            if fa < fb:
                hi, b, fb = b, a, fa
                a = hi - g * (hi - lo)
                fa = speed(a)[0]
            else:
                lo, a, fa = a, b, fb
                b = lo + g * (hi - lo)
                fb = speed(b)[0]
        d, s2 = speed(0.5 * (lo + hi))
        d *= SPEED
        return dict(p=s2["P"] / s1["P"], t=s2["T"] / t1, m=s2["M"] / s1["M"], rho=s1["v"] / s2["v"],
                    vel=d, mach=d / s1["a"], a1=s1["a"], gamma1=s1["gamma"])

    # ------------------------------------------------------------ shocks

    def _state(self, trial, t, p, ions, composition=None):
        """The shocked gas at t K, p Pa: 'eq' in equilibrium, 'frozen' with the reactants'
        composition, 'gas2' with the given composition of the products (mole fractions)."""
        if trial == "eq":
            return self.equilibrium(t, p, ions)
        if trial == "frozen":
            return self.frozen(t, p)
        g = self.burned_ions if ions else self.burned
        g.TPX = t, p, composition
        return dict(T=t, P=p, h=g.enthalpy_mass, v=1.0 / g.density, M=g.mean_molecular_weight)

    def _rankine_hugoniot(self, ahead, inflow, trial, t, p, ions, composition=None):
        """The state behind a normal shock that gas `ahead` enters at inflow(v_b) (m/s,
        Cantera's gas constant): mass, momentum and energy, Newton's method on ln T and
        ln P with difference quotients, steps kept within a factor 1.5 and shortened
        until the residual falls."""
        x = np.array([math.log(t), math.log(p)])

        def residual(x):
            b = self._state(trial, math.exp(x[0]), math.exp(x[1]), ions, composition)
            w = inflow(b["v"])
            j = w / ahead["v"]  # mass flux
            f1 = (ahead["P"] + j * j * ahead["v"] - b["P"] - j * j * b["v"]) / b["P"]
            scale = ct.gas_constant * b["T"] / b["M"]
            f2 = (ahead["h"] + 0.5 * w * w - b["h"] - 0.5 * (j * b["v"]) ** 2) / scale
            return np.array([f1, f2]), b, w

        for _ in range(100):
            f, b, w = residual(x)
            if max(abs(f)) < 1e-13:
                return b, w
            jac = np.empty((2, 2))
            for k in range(2):
                dx = np.zeros(2)
                dx[k] = 1e-7
                jac[:, k] = (residual(x + dx)[0] - f) / 1e-7
            step = -np.linalg.solve(jac, f)
            big = max(abs(step))
            if big > math.log(1.5):
                step *= math.log(1.5) / big
            # Backtracking: a step is taken only as far as it lowers the residual.
            norm = max(abs(f))
            for _ in range(30):
                if max(abs(residual(x + step)[0])) < norm:
                    break
                step *= 0.5
            x = x + step
        raise RuntimeError("no Rankine-Hugoniot solution")

    def incident_shock(self, u1, t1, p1, trial="eq", ions=False):
        """The incident shock at u1 m/s (the engine's gas constant) into the reactants at t1
        K, p1 bar: P2/P1, T2/T1, rho2/rho1, u2 (m/s, behind the shock in its frame) and V2
        = u1 - u2, with gas 2's state and composition for a reflected shock."""
        a = self.gas1(t1, p1)
        u = u1 / SPEED
        g = a["gamma"]
        m2 = (u / (a["a"] / SPEED)) ** 2
        p = (2 * g * m2 - g + 1) / (g + 1)
        t = (2 / m2 + g - 1) * p / (g + 1)
        if trial == "eq":
            t = min(t, 6000.0 / t1)
        b, _ = self._rankine_hugoniot(a, lambda v: u, trial, t1 * t, a["P"] * p, ions)
        gas = (self.burned_ions if ions else self.burned) if trial == "eq" else self.unburned
        u2 = u * b["v"] / a["v"]
        return dict(p=b["P"] / a["P"], t=b["T"] / t1, rho=a["v"] / b["v"], u2=u2 * SPEED, v2=(u - u2) * SPEED,
                    state=b, X=dict(zip(gas.species_names, gas.X)))

    def reflected_shock(self, incident, t1, p1, trial="eq", ions=False):
        """The shock reflected from a closed end after `incident`: P5/P1, T5 (K) and the
        reflected shock's speed in the laboratory (m/s). trial 'gas2' keeps gas 2's
        composition, 'frozen' the reactants'."""
        a = incident["state"]
        v2 = incident["v2"] / SPEED

        def inflow(v5):
            return v2 * a["v"] / (a["v"] - v5)  # gas 2 into the shock: V2 rho5/(rho5 - rho2)

        # Newton's method from T5 = 2 T2, or closer to gas 2 when that start fails (an
        # equilibrium gas 5 may be little hotter than a hot frozen gas 2).
        for ratio in (2.0, 1.5, 1.2):
            try:
                b, w = self._rankine_hugoniot(a, inflow, trial, a["T"] * ratio, a["P"] * 5.0, ions, incident["X"])
                break
            except RuntimeError:
                if ratio == 1.2:
                    raise
        return dict(p=b["P"] / (p1 * 1e5), t5=b["T"], speed=(w - v2) * SPEED)


# ------------------------------------------------------------ on the engine's own data

class _Held:
    """A species as the engine holds it for the case it ran last: name, formula and its
    three coefficient sets over the library's common temperature ranges."""

    def __init__(self, name, formula, sets):
        self.name, self.formula, self.sets = name, formula, sets


def engine_case(reactants):
    """A Case on the gases the engine selected for the case it ran last in this process
    (call it after a vorel call on the same reactants): their coefficients as the engine
    holds them (its third range included), their formulas from the bundled library.
    reactants: [(name, moles)] of the unreacted mixture (library gases)."""
    import py_vorel
    from vorel import library

    th = py_vorel.therm
    assert [float(x) for x in th.tg] == list(lib.TG)
    formulas = {s.name: [(e.upper(), n) for e, n in s.formula] for s in library.library()
                if s.intervals and not s.condensed}
    held = []
    for j in range(int(py_vorel.indx.ng)):
        name = bytes(py_vorel.cdata.prod[j + 1]).decode().strip()
        held.append(_Held(name, formulas[name], [list(th.coef[j, :, k]) for k in range(3)]))
    by_name = {e.name: e for e in held}
    return Case(held, [(by_name[name], n) for name, n in reactants])


def overdriven(case, d, t1, p1, strong=True, start=None):
    """The burned gas of a detonation at speed d (m/s, the engine's gas constant) into the
    mixture at t1 K, p1 bar, in equilibrium on the Hugoniot where the Rayleigh line of d
    meets it: P2/P1, T2/T1, rho2/rho1 and the burned gas's Mach number relative to the
    front. start: (T2/T1, P2/P1) to start Newton's method from; by default a strong state
    (twice the pressure of a CJ detonation at the same speed) or a weak one."""
    a = case.gas1(t1, p1)
    u = d / SPEED
    t, p = start if start is not None else ((11.0, 30.0) if strong else (9.0, 8.0))
    b, _ = case._rankine_hugoniot(a, lambda v: u, "eq", t1 * t, a["P"] * p, False)
    g = case.burned
    w2 = u * b["v"] / a["v"]
    mach2 = w2 / g.sound_speed  # frozen sound speed of the equilibrium gas: a rough branch check only
    return dict(p=b["P"] / a["P"], t=b["T"] / t1, rho=a["v"] / b["v"], state=b, w2=w2 * SPEED, mach2_frozen=mach2)


def reflected_cj(case, t1, p1):
    """The gas brought to rest at a closed end behind a CJ detonation from t1 K, p1 bar:
    the CJ state (minimum wave speed), the burned gas moving at V = D - u2 in the
    laboratory, and the reflected shock's jump conditions in its own frame (gas 2 enters
    at V rho5/(rho5 - rho2), gas 5 leaves at the shock's speed), gas 5 in equilibrium.
    P5/P1, T5/T1 and the reflected shock's speed in the laboratory (m/s)."""
    cj = case.chapman_jouguet(t1, p1)
    a1 = case.gas1(t1, p1)
    s2 = case.equilibrium(cj["t"] * t1, cj["p"] * a1["P"])
    v2 = (cj["vel"] / SPEED) * (1.0 - 1.0 / cj["rho"])  # the lab speed of the burned gas

    def inflow(v5):
        return v2 * s2["v"] / (s2["v"] - v5)

    b, w = case._rankine_hugoniot(s2, inflow, "eq", s2["T"] * 1.15, s2["P"] * 2.4, False)
    return dict(p=b["P"] / a1["P"], t=b["T"] / t1, speed=(w - v2) * SPEED, cj=cj)
