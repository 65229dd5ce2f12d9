"""Rocket and Chapman-Jouguet points as a Cantera user writes them, for the benchmarks:
the Solution built once, `equilibrate` with its default tolerances, a few Newton or
secant steps with finite differences where a derivative is needed. The test references
(tests/support) solve far tighter and cost many more equilibria; these are what the
engine's speed is fairly set against. Each function counts its equilibrate calls.
"""

import math

import numpy as np


class Counted:
    """A Solution whose equilibrate calls are counted."""

    def __init__(self, gas):
        self.gas = gas
        self.calls = 0

    def equilibrate(self, kind):
        self.calls += 1
        self.gas.equilibrate(kind)


def sound_speed(c, relative=1e-3):
    """The equilibrium sound speed of the state c.gas holds, by a finite difference of
    the density along its isentrope; the state is left where it was."""
    g = c.gas
    s, p, rho = g.entropy_mass, g.P, g.density
    x = g.X
    g.SPX = s, p * (1.0 + relative), x
    c.equilibrate("SP")
    a2 = p * relative / (g.density - rho)
    g.SPX = s, p, x
    c.equilibrate("SP")
    return math.sqrt(a2)


def rocket(c, h0, x0, pc, pressure_ratios=(), supersonic=()):
    """Equilibrium expansion from an infinite-area chamber at pc Pa with the reactants'
    enthalpy h0 J/kg (x0: a start composition of the right elements). Returns the chamber
    temperature, c*, and per exit (by pressure ratio, then by area ratio) Isp and Ae/At."""
    g = c.gas
    # a liquid propellant's enthalpy lies below what the reactants' gas can hold: start
    # from the equilibrium at 3000 K, bring it to h0 with its composition held
    g.TPX = 3000.0, pc, x0
    c.equilibrate("TP")
    g.HP = h0, pc
    c.equilibrate("HP")
    s0, hc, tc = g.entropy_mass, g.enthalpy_mass, g.T

    def expand(p):
        g.SP = s0, p
        c.equilibrate("SP")
        return math.sqrt(max(2.0 * (hc - g.enthalpy_mass), 0.0))

    # the throat: u = a, by a secant on ln P from the ideal-gas estimate
    def sonic(lnp):
        u = expand(math.exp(lnp))
        return u - sound_speed(c), u
    a, b = math.log(pc / 1.75), math.log(pc / 1.85)
    fa, fb = sonic(a)[0], sonic(b)[0]
    for _ in range(20):
        b, a, fa = b - fb * (b - a) / (fb - fa), b, fb
        fb, ut = sonic(b)
        if abs(fb) < 1e-6 * ut:
            break
    flux_t = g.density * ut
    cstar = pc / flux_t
    exits = []
    for ratio in pressure_ratios:
        u = expand(pc / ratio)
        exits.append(dict(isp=u, ae_at=flux_t / (g.density * u)))
    for eps in supersonic:
        def mismatch(lnp):
            u = expand(math.exp(lnp))
            return math.log(flux_t / (g.density * u)) - math.log(eps), u
        # from the ideal-gas estimate of the exit pressure, a secant on ln P
        a = math.log(pc) - 1.2 * eps ** 0.25 * math.log(eps) - 1.0
        b = a - 0.5
        fa, fb = mismatch(a)[0], mismatch(b)[0]
        for _ in range(30):
            b, a, fa = b - fb * (b - a) / (fb - fa), b, fb
            fb, u = mismatch(b)
            if abs(fb) < 1e-7:
                break
        exits.append(dict(isp=u, ae_at=eps))
    return dict(t=tc, cstar=cstar, exits=exits)


def chapman_jouguet(c, x_burned, state1, t2=3000.0, ratio=18.0):
    """The CJ point from the unburned state1 (T, P Pa, h J/kg, v m^3/kg): Newton on
    (ln T2, ln P2) for the Hugoniot and the sonic condition of the burned gas, the
    Jacobian by finite differences. Returns the detonation speed and the burned state."""
    g = c.gas
    h1, p1, v1 = state1["h"], state1["P"], state1["v"]

    def residual(z):
        t, p = math.exp(z[0]), math.exp(z[1])
        g.TPX = t, p, x_burned
        c.equilibrate("TP")
        h2, v2 = g.enthalpy_mass, 1.0 / g.density
        a = sound_speed(c)
        hugoniot = (h2 - h1 - 0.5 * (p - p1) * (v1 + v2)) / (p * v2)
        sonic = ((p - p1) / (v1 - v2) * v2 * v2 - a * a) / (a * a)
        return np.array([hugoniot, sonic]), (t, p, v2)

    # the finite differences step well above the noise of the equilibria (rtol 1e-9) and
    # of the sound speed taken from them
    dz = 1e-4
    z = np.array([math.log(t2), math.log(ratio * p1)])
    for _ in range(20):
        r, state = residual(z)
        jac = np.empty((2, 2))
        for k in range(2):
            e = np.zeros(2)
            e[k] = dz
            jac[:, k] = (residual(z + e)[0] - r) / dz
        step = np.linalg.solve(jac, -r)
        z = z + np.clip(step, -0.3, 0.3)
        if np.max(np.abs(step)) < 1e-7:
            break
    t, p, v2 = residual(z)[1]
    return dict(vel=v1 * math.sqrt((p - p1) / (v1 - v2)), t=t, p=p)
