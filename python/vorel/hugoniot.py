"""The jump conditions of a wave that gas crosses (mass, momentum, energy), solved for the
state behind it on the engine's states.

The gas behind is found by Newton's method on (ln T, ln P): each pass evaluates the trial
states of every point still iterating in one engine call (temperature and pressure
assigned: an equilibrium, or, for a frozen wave, a gas held to the composition ahead), and
takes the analytic Jacobian from the state's cp and its derivatives (dlnV/dlnT)_P and
(dlnV/dlnP)_T, as the engine's own shock iteration does. With j the mass flux and a, b the
gas ahead and behind (P in Pa, v in m^3/kg, h in J/kg):

    momentum   P_a - P_b + j^2 (v_a - v_b) = 0
    energy     h_a - h_b + j^2 (v_a^2 - v_b^2) / 2 = 0

with j = w/v_a for gas entering at a given speed w (an incident shock or a detonation), or
j = V/(v_a - v_b) for gas moving at V onto a closed end (the reflected shock, which leaves
the gas behind it at rest). A pass moves ln T and ln P by at most ln 1.5 (a trial state the
engine cannot compute halves the step); after 50 passes the iteration gives up."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Any

from vorel import _runner

RR = 8314.51  # J/(kmol K): the engine's gas constant
PASSES = 50
TOLERANCE = 1e-10  # the largest correction of ln T and ln P of a converged point
ACCEPTED = 1e-8  # a point whose corrections stall below this (the states' own precision) converged too
STEP = math.log(1.5)
NO_CONVERGENCE = "the jump conditions across the wave are not met after {passes} passes (last correction {last:.2e})"


@dataclass
class Gas:
    """Gas states, one value per point: P (Pa), T (K), v (m^3/kg), h (J/kg), cp (J/(kg K)),
    the molecular weight m, the sound speed a (m/s), the derivatives of ln v, and ok (the
    engine computed the state)."""

    p: Any
    t: Any
    v: Any
    h: Any
    cp: Any
    m: Any
    a: Any
    dlvtp: Any
    dlvpt: Any
    ok: Any

    def take(self, which) -> "Gas":
        return Gas(*(getattr(self, f)[which] for f in self.__dataclass_fields__))


def gas_of(got) -> Gas:
    """The states a batch of assigned points returned."""
    import numpy as np

    from vorel import _batch  # type: ignore[attr-defined]  # compiled

    ok = np.asarray(got["status"]) == _batch.statuses.index("converged") + 1
    f = {k: np.asarray(got[k], dtype=float) for k in ("t", "p", "rho", "h", "cp", "m", "son", "dlvtp", "dlvpt")}
    with np.errstate(divide="ignore", invalid="ignore"):
        return Gas(p=f["p"] * 1e5, t=f["t"], v=1.0 / f["rho"], h=f["h"] * 1e3, cp=f["cp"] * 1e3, m=f["m"],
                   a=f["son"], dlvtp=f["dlvtp"], dlvpt=f["dlvpt"], ok=ok & np.isfinite(f["h"]))


class States:
    """The states of one case at assigned temperatures and pressures: lines are its keyword
    input (a tp problem), oxf or phi the mixture ratio of each point of the case (None when
    the case has none); a call evaluates the given points of the case in one engine call."""

    def __init__(self, lines, oxf=None, phi=None):
        self.lines, self.oxf, self.phi = lines, oxf, phi
        self.calls = 0

    def __call__(self, t, p, index, full=False):
        """The states at t (K), p (Pa) of the points index; full=True returns what the batch
        returned (composition and all; None when the case cannot run), else the Gas."""
        import numpy as np

        t, p, index = (np.asarray(a) for a in (t, p, index))
        self.calls += 1
        got = _runner.batch_assigned(self.lines, p / 1e5, t=t,
                                     oxf=None if self.oxf is None else self.oxf[index],
                                     phi=None if self.phi is None else self.phi[index])
        if full:
            return got  # None when the case cannot run: the outcome record says why
        return gas_or_failed(got, len(t))


def gas_or_failed(got, n) -> Gas:
    """The states of a batch's n points, every one failed when the case could not run
    (got None)."""
    import numpy as np

    if got is None:
        from vorel import _batch  # type: ignore[attr-defined]  # compiled

        got = {k: np.full(n, math.nan) for k in ("t", "p", "rho", "h", "cp", "m", "son", "dlvtp", "dlvpt")}
        got["status"] = np.full(n, _batch.statuses.index("failed") + 1)
    return gas_of(got)


class HeldStates:
    """The states of a gas held to the reactants' composition when an equilibrium among
    the reactant species alone would not hold it (one of them can be made from the
    others' atoms): each species' own state from a case of that species alone, at its
    partial pressure, mixed as ideal gases by the mass fractions of every point of the
    case. Called as States is; full=True gives what a batch of the mixture would return
    (its species the reactants)."""

    def __init__(self, species, fractions, oxf):
        import numpy as np

        self.species = species                       # [(name, States of that species alone)]
        self.w = np.asarray(fractions, dtype=float)  # points x species: mass fractions
        self.oxf = np.asarray(oxf, dtype=float)
        self.m = None                                # the species' molecular weights, at first use
        self.calls = 0

    def __call__(self, t, p, index, full=False):
        import numpy as np

        from vorel import _batch  # type: ignore[attr-defined]  # compiled

        t, p, index = (np.asarray(a, dtype=float) for a in (t, p, index))
        index = index.astype(int)
        self.calls += 1
        w = self.w[index]
        if self.m is None:
            self.m = np.array([one(t[:1], p[:1], index[:1]).m[0] for _, one in self.species])
        with np.errstate(divide="ignore", invalid="ignore"):
            moles = w / self.m  # kmol of each species per kg
            m = 1.0 / moles.sum(axis=1)
            x = moles * m[:, None]
            # each species at its partial pressure (the whole batch when its entropy is wanted too)
            alone = [one(t, np.where(x[:, j] > 0, p * x[:, j], p), index, full=full)
                     for j, (_, one) in enumerate(self.species)]
            each = [gas_or_failed(got, len(t)) for got in alone] if full else alone
            ok = np.all([g.ok | (w[:, j] == 0) for j, g in enumerate(each)], axis=0)
            h = sum(w[:, j] * np.where(w[:, j] > 0, g.h, 0.0) for j, g in enumerate(each))
            cp = sum(w[:, j] * np.where(w[:, j] > 0, g.cp, 0.0) for j, g in enumerate(each))
            v = RR * t / (m * p)
            gamma = cp / (cp - RR / m)
            gas = Gas(p=p, t=t, v=v, h=h, cp=cp, m=m, a=np.sqrt(gamma * RR * t / m), dlvtp=np.ones(len(t)),
                      dlvpt=-np.ones(len(t)), ok=ok & np.isfinite(h))
            if not full:
                return gas
            s = sum(w[:, j] * np.where(w[:, j] > 0, np.asarray(got["s"], dtype=float) * 1e3 if got is not None
                                       else math.nan, 0.0) for j, got in enumerate(alone))
        n = len(t)
        failed, converged = _batch.statuses.index("failed") + 1, _batch.statuses.index("converged") + 1
        return {"status": np.where(gas.ok, converged, failed), "kind": np.zeros(n, dtype=int),
                "message": np.full(n, -1), "messages": [], "oxf": self.oxf[index], "t": t, "p": p / 1e5,
                "rho": 1.0 / v, "h": h / 1e3, "u": (h - p * v) / 1e3, "g": (h - t * s) / 1e3, "s": s / 1e3,
                "cp": cp / 1e3, "m": m, "mw": m, "gammas": gamma, "son": gas.a, "dlvpt": gas.dlvpt,
                "dlvtp": gas.dlvtp, "x": x, "species": [name for name, _ in self.species]}


@dataclass
class Jump:
    """The solved points: T (K) and P (Pa) behind the wave, the gas behind (Gas), the speed
    at which the gas ahead enters the wave (m/s, in the wave's frame), dlnv_dw (how ln v
    behind changes with that speed; incident waves), and per point whether it converged
    and, if not, why (kind, message)."""

    t: Any
    p: Any
    gas: Gas
    w: Any
    dlnv_dw: Any
    converged: Any
    kind: list
    message: list


def _residual(a, b, w, reflected):
    """The residuals of momentum and energy, their Jacobian in (ln T, ln P) and the mass
    flux, for gas a ahead and trial states b."""
    import numpy as np

    if reflected:
        j2 = (w / (a.v - b.v)) ** 2  # w is the speed of the gas ahead onto the closed end
        c1, c2 = j2, j2 * a.v
    else:
        j2 = (w / a.v) ** 2
        c1, c2 = -j2, -j2 * b.v
    g = np.stack([a.p - b.p + j2 * (a.v - b.v), a.h - b.h + 0.5 * j2 * (a.v ** 2 - b.v ** 2)], axis=-1)
    jac = np.empty(g.shape + (2,))
    jac[:, 0, 0] = c1 * b.v * b.dlvtp
    jac[:, 0, 1] = c1 * b.v * b.dlvpt - b.p
    jac[:, 1, 0] = c2 * b.v * b.dlvtp - b.cp * b.t
    jac[:, 1, 1] = c2 * b.v * b.dlvpt - b.p * b.v * (1.0 - b.dlvtp)
    return g, jac, j2


def solve(states, ahead: Gas, speed, t0, p0, index, reflected=False) -> Jump:
    """The state behind the wave for each point: gas `ahead`, speed (the inflow w, or for
    reflected=True the speed V of the gas ahead towards the closed end), the first trial
    state (t0 K, p0 Pa) and the case's point each belongs to (index)."""
    import numpy as np

    n = len(t0)
    x = np.stack([np.log(np.asarray(t0, dtype=float)), np.log(np.asarray(p0, dtype=float))], axis=-1)
    speed = np.asarray(speed, dtype=float)
    index = np.asarray(index)
    done = np.zeros(n, dtype=bool)
    kind: list = [None] * n
    message: list = [""] * n
    active = np.flatnonzero(np.isfinite(x).all(axis=1))
    for i in np.flatnonzero(~np.isfinite(x).all(axis=1)):
        kind[i], message[i] = "no_solution", "no first estimate of the state behind the wave"
    last_step = np.zeros((n, 2))
    last = np.full(n, math.inf)
    for count in range(PASSES):
        if not len(active):
            break
        b = states(np.exp(x[active, 0]), np.exp(x[active, 1]), index[active])
        bad = ~b.ok
        for i in active[bad]:
            if count == 0 or not np.any(last_step[i]):
                kind[i] = "unsolvable_state"
                message[i] = (f"the engine cannot compute the gas behind the wave at {math.exp(x[i, 0]):.1f} K "
                              f"and {math.exp(x[i, 1]) / 1e5:.6g} bar")
        halve = active[bad]
        back = halve[np.any(last_step[halve] != 0, axis=1)] if count else halve[:0]
        x[back] -= 0.5 * last_step[back]
        last_step[back] *= 0.5
        keep = active[~bad]
        good = b.take(~bad)
        g, jac, _ = _residual(ahead.take(keep), good, speed[keep], reflected)
        with np.errstate(divide="ignore", invalid="ignore"):
            step = -np.linalg.solve(jac, g[..., None])[..., 0] if len(keep) else np.zeros((0, 2))
        size = np.max(np.abs(step), axis=1) if len(keep) else np.zeros(0)
        finished = (size < TOLERANCE) | ((size < ACCEPTED) & (size >= 0.5 * last[keep]))
        done[keep[finished]] = True
        last[keep] = size
        move = keep[~finished & np.isfinite(size)]
        for i in keep[~np.isfinite(size)]:
            kind[i], message[i] = "singular_matrix", "the jump conditions' matrix is singular"
        s = step[~finished & np.isfinite(size)]
        big = np.max(np.abs(s), axis=1) if len(s) else np.zeros(0)
        s = s * np.minimum(1.0, STEP / np.maximum(big, 1e-300))[:, None]
        x[move] += s
        last_step[move] = s
        lost = np.array([kind[i] is not None for i in range(n)], dtype=bool)
        active = np.flatnonzero(~done & ~lost)
    for i in active:
        kind[i] = "no_convergence"
        message[i] = NO_CONVERGENCE.format(passes=PASSES, last=last[i])
    return _finish(states, ahead, speed, x, index, done, kind, message, reflected)


def _finish(states, ahead, speed, x, index, done, kind, message, reflected):
    """The converged points' states, the inflow speed and its sensitivity."""
    import numpy as np

    n = len(x)
    t, p = np.exp(x[:, 0]), np.exp(x[:, 1])
    gas = Gas(*(np.full(n, math.nan) for _ in range(9)), ok=np.zeros(n, dtype=bool))
    w = np.full(n, math.nan)
    dlnv_dw = np.full(n, math.nan)
    sel = np.flatnonzero(done)
    if len(sel):
        b = states(t[sel], p[sel], index[sel])
        for f in gas.__dataclass_fields__:
            getattr(gas, f)[sel] = getattr(b, f)
        a = ahead.take(sel)
        if reflected:
            w[sel] = speed[sel] * a.v / (a.v - b.v)
        else:
            w[sel] = speed[sel]
            _, jac, _ = _residual(a, b, speed[sel], False)
            dg = np.stack([2 * speed[sel] / a.v ** 2 * (a.v - b.v),
                           speed[sel] / a.v ** 2 * (a.v ** 2 - b.v ** 2)], axis=-1)
            with np.errstate(divide="ignore", invalid="ignore"):
                dx = -np.linalg.solve(jac, dg[..., None])[..., 0]
            dlnv_dw[sel] = b.dlvtp * dx[:, 0] + b.dlvpt * dx[:, 1]
    return Jump(t=t, p=p, gas=gas, w=w, dlnv_dw=dlnv_dw, converged=done & gas.ok, kind=kind, message=message)


def perfect_shock(mach, gamma):
    """P2/P1 and T2/T1 of a normal shock at Mach number mach in a perfect gas."""
    m2 = mach * mach
    p = (2 * gamma * m2 - gamma + 1) / (gamma + 1)
    rho = (gamma + 1) * m2 / ((gamma - 1) * m2 + 2)
    return p, p / rho


def shock_estimate(ahead: Gas, w, frozen):
    """A first state behind a normal shock: the perfect-gas jump at the frozen Mach number,
    its temperature held below 6000 K for a gas in equilibrium (which dissociates)."""
    import numpy as np

    gamma = ahead.cp / (ahead.cp - RR / ahead.m)
    p, t = perfect_shock(np.maximum(w / ahead.a, 1.0 + 1e-6), gamma)
    t = t * ahead.t
    if not frozen:
        t = np.minimum(t, np.maximum(6000.0, ahead.t))
    return t, p * ahead.p


def reflected_estimate(ahead: Gas, speed, gamma):
    """A first state behind the shock reflected from a closed end by gas moving at speed
    onto it: the perfect-gas reflection with the gas's isentropic exponent."""
    import numpy as np

    k = (gamma + 1) * speed / (4 * ahead.a)
    mach = k + np.sqrt(k * k + 1)
    p, t = perfect_shock(mach, gamma)
    return t * ahead.t, p * ahead.p


def detonation_estimate(ahead: Gas, d, cj_t, cj_p, cj_v, gamma, strong):
    """A first state behind a detonation at speed d: where the Rayleigh line of d meets a
    Hugoniot of a perfect gas of the burned gas's isentropic exponent through the CJ state
    (strong: the compressed root, weak: the other); a Rayleigh line that misses it gives
    their closest point."""
    import numpy as np

    j2 = (d / ahead.v) ** 2
    q = cj_p * cj_v / (gamma - 1) - 0.5 * (cj_p + ahead.p) * (ahead.v - cj_v)
    qa = -j2 * (gamma + 1) / 2
    qb = j2 * ahead.v - gamma * ahead.p
    qc = ahead.p * ahead.v - (gamma - 1) * q
    root = np.sqrt(np.maximum(qb * qb - 4 * qa * qc, 0.0))
    x = (-qb + (root if not strong else -root)) / (2 * qa)  # qa < 0: -root gives the larger x
    x = np.clip(x, 1e-3 * ahead.v, 0.999 * ahead.v)
    v = ahead.v - x
    p = ahead.p + j2 * x
    return cj_t * (p * v) / (cj_p * cj_v), p
