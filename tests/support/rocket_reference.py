"""Theoretical rocket performance from Cantera, on exactly the species data the engine
loaded for the case it has just run, as an independent reference for `rocket`.

What the reference does, in its own way (no estimate, step or tolerance of the engine):

- the chamber is the equilibrium at the reactants' enthalpy (the engine's `miscr.hsub0`,
  an input of the case) and the chamber pressure;
- the expansion is isentropic: every later point is the equilibrium at the chamber's
  entropy and its pressure, or, frozen, the mixture of the freezing point at fixed
  composition and that entropy;
- the throat is where the flow speed u = sqrt(2 (h_c - h)) equals the sound speed
  sqrt(dP/drho) along the same isentrope, the derivative by central differences of the
  density; it is solved on ln P by bracketed regula falsi;
- an exit point is given by Pinf/P, or by A/At = (rho u)_throat / (rho u), solved for the
  pressure on the subsonic or supersonic side of the throat.

Species data: names, coefficient sets and condensed ranges from the engine's state
blocks (cdata.prod, therm.coef, therm.cft, therm.temp, therm.tg); element counts from the
library text the engine compiled (its element rows may have been re-expressed in another
component basis by the equilibrium); atomic weights the engine's (miscr.atwt), so that one
kilogram is the same mass for both. Densities and velocities use the engine's gas constant
8314.51 with the gas volume only (condensed phases take no volume), as the engine does.
"""

import functools
import math

import numpy as np

import py_vorel
from .cantera_reference import RR, Reference, _species_yaml, _text, condensed_groups

G0 = 9.80665


@functools.lru_cache(maxsize=4)
def library_formulas(path):
    """{name: {symbol: count}} of every entry of a species library text."""
    lines = open(path, encoding="ascii").read().split("\n")
    out, i = {}, 1
    while i + 1 < len(lines):
        if lines[i].startswith("END"):
            i += 1
            continue
        b = lines[i + 1]
        try:
            nranges = int(b[0:2])
        except ValueError:
            i += 1
            continue
        formula = {}
        for k in range(5):
            sym = b[10 + 8 * k:12 + 8 * k].strip()
            cnt = b[12 + 8 * k:18 + 8 * k].strip()
            if sym and cnt and float(cnt) != 0.0:
                formula[sym.upper()] = float(cnt)
        out.setdefault(lines[i][:15].rstrip(), formula)
        i += 2 + (3 * nranges if nranges > 0 else 1)
    return out


def _symbol(s):
    s = s.strip()
    return s if s == "E" else s[0].upper() + s[1:].lower()


def engine_yaml(formulas):
    """Cantera input for the engine's species of the case: one ideal gas, one
    fixed-stoichiometry phase per condensed name; returns (yaml, [(name, first, last)])."""
    ix, th, mr = py_vorel.indx, py_vorel.therm, py_vorel.miscr
    nlm, ng = int(ix.nlm), int(ix.ng)
    symbols = [py_vorel.cdata.elmt[i].decode().strip() for i in range(nlm)]
    elements = [_symbol(s) for s in symbols]
    tg = [float(v) for v in th.tg]

    def composition(j):
        f = formulas[_text(py_vorel.cdata.prod, j)]
        return {_symbol(s): n for s, n in f.items()}

    lines = ["elements:"]
    for e, i in zip(elements, range(nlm)):
        lines += [f"- symbol: {e}", f"  atomic-weight: {float(mr.atwt[i])!r}"]
    species, gas_names = [], []
    for j in range(1, ng + 1):
        name = _text(py_vorel.cdata.prod, j)
        gas_names.append(name)
        species += _species_yaml(name, composition(j), tg, [th.coef[j - 1, :, k] for k in range(3)])
    el = "[" + ", ".join(elements) + "]"
    lines += ["phases:", "- name: gas", "  thermo: ideal-gas", f"  elements: {el}",
              "  species: [" + ", ".join(f"'{n}'" for n in gas_names) + "]", "  state: {T: 300.0, P: 1 bar}"]
    groups = condensed_groups()
    for n, (name, first, last) in enumerate(groups):
        bounds = [float(th.temp[0, first - 1])] + [float(th.temp[1, k - 1]) for k in range(first, last + 1)]
        sets = [th.cft[k - 1, :] for k in range(first, last + 1)]
        species += [l.replace(f"- name: '{name}'", f"- name: 'c{n}'")
                    for l in _species_yaml(name, composition(ng + first), bounds, sets)]
        species.append("  equation-of-state: {model: constant-volume, density: 1.0e+12 kg/m^3}")
        lines += [f"- name: c{n}", "  thermo: fixed-stoichiometry", f"  elements: {el}",
                  f"  species: ['c{n}']", "  state: {T: 300.0, P: 1 bar}"]
    return "\n".join(lines + ["", "species:"] + species) + "\n", groups


def regula_falsi(f, a, b, tol=1e-13, limit=200):
    """A root of f in [a, b] (f(a), f(b) of opposite signs) by the Illinois method."""
    fa, fb = f(a), f(b)
    if fa == 0.0:
        return a
    if fb == 0.0:
        return b
    assert (fa > 0) != (fb > 0), ("no bracket", a, b, fa, fb)
    side = 0
    for _ in range(limit):
        c = (a * fb - b * fa) / (fb - fa)
        fc = f(c)
        if fc == 0.0 or abs(b - a) < tol * max(1.0, abs(c)):
            return c
        if (fc > 0) == (fb > 0):
            b, fb = c, fc
            if side == -1:
                fa /= 2
            side = -1
        else:
            a, fa = c, fc
            if side == 1:
                fb /= 2
            side = 1
    return c


class State:
    """A point per kilogram: T, P (bar), h/R, s/R, gas moles, gas mole fractions,
    condensed moles {name: n}; the density from the gas volume with the engine's R."""

    def __init__(self, T, P, h, s, ngas, x, condensed):
        self.T, self.P, self.h, self.s, self.ngas, self.x, self.condensed = T, P, h, s, ngas, x, condensed
        self.rho = P * 1e5 / (ngas * RR * T)


class RocketReference:
    """Cantera on the species data the engine holds after running a rocket case with one
    mixture ratio (call it right after the run). `library` is the path of the library
    text the engine compiled."""

    def __init__(self, library):
        import cantera as ct

        self.ct = ct
        text, groups = engine_yaml(library_formulas(library))
        self.gas = ct.Solution(yaml=text, name="gas")
        th = py_vorel.therm
        self.condensed = [(name, ct.Solution(yaml=text, name=f"c{n}"), float(th.temp[0, first - 1]),
                           float(th.temp[1, last - 1])) for n, (name, first, last) in enumerate(groups)]
        ip = py_vorel.inpt
        nlm = int(py_vorel.indx.nlm)
        oxf = float(py_vorel.miscr.oxfl)
        self.b0 = [(oxf * ip.b0p[i, 0] + ip.b0p[i, 1]) / (1.0 + oxf) for i in range(nlm)]
        self.h0 = float(py_vorel.miscr.hsub0)
        self.elements = [_symbol(py_vorel.cdata.elmt[i].decode()) for i in range(nlm)]
        # The multiphase equilibria of the condensed case reuse the general reference
        # with these phases (its solver of (T, P) equilibria with condensed phases).
        self.mixture = Reference.__new__(Reference)
        m = self.mixture
        m.ct, m.R, m.gas, m.condensed = ct, ct.gas_constant, self.gas, self.condensed
        m.b0, m.elements = np.asarray(self.b0), self.elements
        m._start = m._starting_moles()
        m._seed_gas()

    # ------------------------------------------------------------ states

    def _gas_state(self):
        g = self.gas
        R = self.ct.gas_constant
        return State(g.T, g.P / 1e5, g.enthalpy_mass / R, g.entropy_mass / R, 1.0 / g.mean_molecular_weight,
                     dict(zip(g.species_names, g.X)), {})

    def _seed(self, T, P):
        g = self.gas
        g.TPX = T, P * 1e5, {g.species_name(k): v + 1e-30 for k, v in enumerate(self.mixture._start)}

    def equilibrium_tp(self, T, P):
        if not self.condensed:
            self._seed(T, P)
            self.gas.equilibrate("TP", rtol=1e-14, max_steps=5000)
            return self._gas_state()
        r = self.mixture._tp(T, P * 1e5)
        return State(r["T"], r["P"], r["h"], r["s"], r["ngas"], r["X"], r["condensed"])

    def _on_temperature(self, prop, target, P, T0):
        def f(T):
            return getattr(self.equilibrium_tp(T, P), prop) - target
        lo, hi = T0 * 0.9, T0 * 1.1
        while f(lo) > 0:
            lo *= 0.8
        while f(hi) < 0:
            hi *= 1.2
        return self.equilibrium_tp(regula_falsi(f, lo, hi, tol=1e-12), P)

    def equilibrium_hp(self, h, P, T0=3000.0):
        if not self.condensed:
            self._seed(T0, P)
            self.gas.equilibrate("TP", rtol=1e-14, max_steps=5000)
            R = self.ct.gas_constant
            self.gas.HP = h * R, P * 1e5
            self.gas.equilibrate("HP", rtol=1e-14, max_steps=5000)
            return self._gas_state()
        return self._on_temperature("h", h, P, T0)

    def _plateau(self, s, P, T):
        """The state of entropy s at P on the isotherm where one condensed phase turns into
        another (a phase's upper limit that is the next one's lower limit, near T): the
        two equilibria at that temperature, one with each phase, mixed in the proportion
        that gives s. None when T is at no such temperature."""
        for name_lo, _, _, hi in self.condensed:
            for name_hi, _, lo, _ in self.condensed:
                if name_hi == name_lo or lo != hi or abs(T - hi) > 1e-6 * hi:
                    continue
                a = self.mixture.with_phases({name_lo}, hi, P)
                b = self.mixture.with_phases({name_hi}, hi, P)
                if not (a["s"] <= s <= b["s"]):
                    continue
                x = (s - a["s"]) / (b["s"] - a["s"])
                mix = lambda q: (1 - x) * a[q] + x * b[q]
                condensed = {n: (1 - x) * a["condensed"].get(n, 0.0) + x * b["condensed"].get(n, 0.0)
                             for n in (name_lo, name_hi)}
                return State(hi, P, mix("h"), s, mix("ngas"), a["X"], condensed)
        return None

    def equilibrium_sp(self, s, P, T0):
        if not self.condensed:
            R = self.ct.gas_constant
            self._seed(T0, P)
            self.gas.equilibrate("TP", rtol=1e-14, max_steps=5000)
            self.gas.SP = s * R, P * 1e5
            self.gas.equilibrate("SP", rtol=1e-14, max_steps=5000)
            return self._gas_state()
        st = self._on_temperature("s", s, P, T0)
        if abs(st.s - s) > 1e-9 * abs(s):
            st = self._plateau(s, P, st.T) or st
        return st

    def frozen_sp(self, fz, s, P, T0):
        """The mixture of state fz at fixed composition, entropy s, pressure P."""
        g = self.gas
        R = self.ct.gas_constant
        phases = {name: ph for name, ph, _, _ in self.condensed}

        def at(T):
            g.TPX = T, P * 1e5, fz.x
            h = fz.ngas * g.enthalpy_mole / R
            ss = fz.ngas * g.entropy_mole / R
            for name, n in fz.condensed.items():
                if n:
                    phases[name].TP = T, P * 1e5
                    h += n * phases[name].enthalpy_mole / R
                    ss += n * phases[name].entropy_mole / R
            return State(T, P, h, ss, fz.ngas, fz.x, fz.condensed)

        T = regula_falsi(lambda t: at(t).s - s, 0.1 * T0, 1.3 * T0, tol=1e-13)
        return at(T)

    # ------------------------------------------------------------ the expansion

    def run(self, pc, pressure_ratios=(), subsonic=(), supersonic=(), frozen=None):
        """Columns of one chamber pressure pc (bar), as the engine orders them: chamber,
        throat, the pressure ratios, the subsonic then the supersonic area ratios.
        frozen: None (equilibrium), 1 (frozen from the chamber) or 2 (from the throat).
        Each column: T, P, pinf_p, aeat, isp, ivac, cf, cstar (SI units)."""
        chamber = self.equilibrium_hp(self.h0, pc)
        s = chamber.s
        eq = lambda P, T0: self.equilibrium_sp(s, P, T0)
        if frozen == 1:
            along = lambda P, T0: self.frozen_sp(chamber, s, P, T0)
        else:
            along = eq
        throat = self._throat(chamber, along if frozen == 1 else eq, pc)
        if frozen == 2:
            along = lambda P, T0, fz=throat: self.frozen_sp(fz, s, P, T0)
        flux_t = throat.rho * self.velocity(chamber, throat)
        cstar = pc * 1e5 / flux_t
        points = [chamber, throat]
        points += [along(pc / r, throat.T) for r in pressure_ratios]
        points += [self._at_area(chamber, along, throat, flux_t, e, subsonic=True) for e in subsonic]
        points += [self._at_area(chamber, along, throat, flux_t, e, subsonic=False) for e in supersonic]
        columns = []
        for k, st in enumerate(points):
            u = self.velocity(chamber, st)
            col = dict(T=st.T, P=st.P, pinf_p=pc / st.P, cstar=cstar, state=st)
            if k > 0:
                col.update(isp=u, ivac=u + st.P * 1e5 / (st.rho * u), cf=u / cstar, aeat=flux_t / (st.rho * u))
            columns.append(col)
        return columns

    @staticmethod
    def velocity(chamber, st):
        return math.sqrt(max(0.0, 2.0 * RR * (chamber.h - st.h)))

    def sound_speed_squared(self, along, st, delta=1e-4):
        up = along(st.P * (1 + delta), st.T)
        dn = along(st.P * (1 - delta), st.T)
        return (2 * delta * st.P * 1e5) / (up.rho - dn.rho)

    def _throat(self, chamber, along, pc, samples=12):
        """The sonic point of largest mass flux: where u**2/a**2 - 1 changes sign between
        samples on ln P, each change refined (a phase change on the way can make several;
        one across a jump of the sound speed is kept too, the throat then lies at the
        jump)."""
        def point(lnp):
            return along(math.exp(lnp), chamber.T * 0.93)

        def mismatch(lnp):
            st = point(lnp)
            return self.velocity(chamber, st) ** 2 / self.sound_speed_squared(along, st) - 1.0

        grid = np.linspace(math.log(pc / 2.4), math.log(pc / 1.3), samples)
        values = [mismatch(x) for x in grid]
        best = None
        for a, b, fa, fb in zip(grid[:-1], grid[1:], values[:-1], values[1:]):
            if (fa > 0) == (fb > 0):
                continue
            st = point(regula_falsi(mismatch, a, b, tol=1e-12))
            flux = st.rho * self.velocity(chamber, st)
            if best is None or flux > best[0]:
                best = (flux, st)
        assert best is not None, "no sonic point between Pinf/P 1.3 and 2.4"
        return best[1]

    def _at_area(self, chamber, along, throat, flux_t, eps, subsonic):
        def mismatch(lnp):
            st = along(math.exp(lnp), throat.T)
            u = self.velocity(chamber, st)
            if u == 0.0:
                return 50.0
            return math.log(flux_t / (st.rho * u)) - math.log(eps)
        lt = math.log(throat.P)
        if subsonic:
            hi = math.log(chamber.P * (1 - 1e-9))
            return along(math.exp(regula_falsi(mismatch, lt, hi, tol=1e-13)), throat.T)
        lo = lt - 1.0
        while mismatch(lo) < 0:
            lo -= 1.0
        return along(math.exp(regula_falsi(mismatch, lo, lt, tol=1e-13)), throat.T)
