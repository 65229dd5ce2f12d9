"""Oblique shocks and detonations and their polars, on the jump conditions of the normal
component (vorel.hugoniot): a wave at angle beta to a stream of speed q1 takes in the
normal component w = q1 sin(beta) as a normal wave does and keeps the tangential one, so
the stream turns by theta with tan(beta - theta) = (rho1/rho2) tan(beta).

For a given deflection theta the wave angle is found on its branch: the deflection rises
from 0 at the Mach angle (a detonation: from the CJ wave angle, where the normal component
is the CJ speed) to its largest value, the detachment angle, and falls to 0 at 90 degrees;
"weak" is the smaller wave angle, "strong" the larger. A polar of 24 wave angles brackets
the largest deflection, which is then found where d(theta)/d(beta), from the jump
conditions' own derivative, is zero, and the wave angle of theta by regula falsi
(Illinois) within its branch. Every step evaluates all points of the call in one solve."""

from __future__ import annotations

import math
from typing import Any

from vorel import hugoniot, problems, results
from vorel import reactants as _reactants
from vorel.arguments import Names, Values, choice, flag, values
from vorel.reactants import Reactants

__all__ = ["oblique_shock", "oblique_detonation", "polar", "plot_polar"]

GRID = 24  # wave angles of the polar that brackets the detachment angle
SEARCH = 60  # passes of the searches for the detachment angle and the wave angle
ANGLE_TOLERANCE = 1e-11  # radians
DETACHED = "theta={theta:g} deg is beyond the detachment angle, {most:.6g} deg: no attached {wave} at this deflection"


class _Waves:
    """The points of one call: each row's case point (index), stream speed q1 (m/s) and
    gas ahead, the states behind (equilibrium or frozen), and for a detonation the CJ
    speed and state of each row."""

    def __init__(self, case, index, q1, wave, frozen, ahead=None, cj=None):
        import numpy as np

        self.case, self.index, self.q1 = case, np.asarray(index), np.asarray(q1, dtype=float)
        self.wave, self.frozen = wave, frozen
        self.ahead = ahead if ahead is not None else case["gas1"].take(self.index)
        self.states = case["frozen"] if frozen else case["eq"]
        self.cj = cj
        if wave == "detonation":
            self.lowest = np.arcsin(np.minimum(cj["d"] / self.q1, 1.0))
        else:
            self.lowest = np.arcsin(np.minimum(self.ahead.a / self.q1, 1.0))
        self.start_t = np.full(len(self.q1), math.nan)
        self.start_p = np.full(len(self.q1), math.nan)

    def normal(self, rows, beta, warm=True):
        """The normal waves of the rows at wave angles beta: (Jump, theta, d theta/d beta)."""
        import numpy as np

        rows = np.asarray(rows)
        a = self.ahead.take(rows)
        w = self.q1[rows] * np.sin(beta)
        if self.wave == "detonation":
            cj = {k: v[rows] for k, v in self.cj.items()}
            t0, p0 = hugoniot.detonation_estimate(a, w, cj["t"], cj["p"], cj["v"], cj["gamma"], True)
        else:
            t0, p0 = hugoniot.shock_estimate(a, w, self.frozen)
        if warm:
            known = np.isfinite(self.start_t[rows])
            t0, p0 = np.where(known, self.start_t[rows], t0), np.where(known, self.start_p[rows], p0)
        jump = hugoniot.solve(self.states, a, w, t0, p0, self.index[rows])
        ok = jump.converged
        if self.wave == "detonation":  # the strong branch: the burned gas leaves slower than its sound
            ok = ok & (w * jump.gas.v / a.v <= jump.gas.a * (1 + 1e-9))
        self.start_t[rows[ok]], self.start_p[rows[ok]] = jump.t[ok], jump.p[ok]
        r = jump.gas.v / a.v
        theta = beta - np.arctan(r * np.tan(beta))
        dr = r * jump.dlnv_dw * self.q1[rows] * np.cos(beta)
        tb = np.tan(beta)
        slope = 1.0 - (dr * tb + r / np.cos(beta) ** 2) / (1.0 + (r * tb) ** 2)
        theta[~ok], slope[~ok] = math.nan, math.nan
        return jump, theta, slope, ok


def _illinois(f, lo, hi, flo, fhi):
    """Roots of f (vectorised over rows) in [lo, hi] where flo and fhi differ in sign."""
    import numpy as np

    lo, hi, flo, fhi = (np.array(x, dtype=float) for x in (lo, hi, flo, fhi))
    side = np.zeros(len(lo))
    x = 0.5 * (lo + hi)
    for _ in range(SEARCH):
        with np.errstate(divide="ignore", invalid="ignore"):
            x = hi - fhi * (hi - lo) / (fhi - flo)
        x = np.where(np.isfinite(x) & (x > np.minimum(lo, hi)) & (x < np.maximum(lo, hi)), x, 0.5 * (lo + hi))
        fx = f(x)
        fx = np.where(np.isfinite(fx), fx, 0.0)
        same = np.sign(fx) == np.sign(fhi)
        lo_new = np.where(same, lo, hi)
        flo_new = np.where(same, np.where(side == 1, 0.5 * flo, flo), fhi)
        side = np.where(same, 1, -1)
        lo, flo, hi, fhi = lo_new, flo_new, x, fx
        if np.all(np.abs(hi - lo) < ANGLE_TOLERANCE):
            break
    return x


def _grid(w: _Waves, rows):
    """theta on GRID wave angles between the lowest and 90 degrees, per row."""
    import numpy as np

    s = np.linspace(0.0, 1.0, GRID + 2)[1:-1]
    lo = w.lowest[rows][:, None]
    beta = lo + (0.5 * math.pi - lo) * s[None, :]
    flat = np.repeat(rows, GRID)
    _, theta, _, _ = w.normal(flat, beta.ravel(), warm=False)
    return beta, theta.reshape(len(rows), GRID)


def _detachment(w: _Waves, rows):
    """The wave angle of the largest deflection and that deflection, per row."""
    import numpy as np

    beta, theta = _grid(w, rows)
    k = np.nanargmax(np.where(np.isfinite(theta), theta, -np.inf), axis=1)
    k = np.clip(k, 1, GRID - 2)
    at = np.arange(len(rows))
    lo, hi = beta[at, k - 1], beta[at, k + 1]

    def slope(b):
        return w.normal(rows, b)[2]

    best = _illinois(slope, lo, hi, slope(lo), slope(hi))
    _, most, _, _ = w.normal(rows, best)
    return best, most, beta, theta


def _solve_theta(w: _Waves, rows, theta, branch):
    """The wave angle of deflection theta on the branch, per row: (beta, detachment
    angle, why not)."""
    import numpy as np

    best, most, beta, grid = _detachment(w, rows)
    n = len(rows)
    why = [""] * n
    lo, hi = np.empty(n), np.empty(n)
    flo, fhi = np.empty(n), np.empty(n)
    for m in range(n):
        if not np.isfinite(most[m]):
            why[m] = "no polar: the normal waves of this stream could not be solved"
            continue
        if theta[m] > most[m]:
            why[m] = DETACHED.format(theta=math.degrees(theta[m]), most=math.degrees(most[m]), wave=w.wave)
            continue
        side = beta[m] < best[m] if branch == "weak" else beta[m] > best[m]
        bs, fs = beta[m][side], grid[m][side] - theta[m]
        if branch == "weak":
            end, f_end = w.lowest[rows[m]], (0.0 if w.wave == "shock" else w.cj["theta"][rows[m]]) - theta[m]
            if f_end > 0:
                why[m] = (f"theta={math.degrees(theta[m]):g} deg is below the deflection of the CJ wave, "
                          f"{math.degrees(f_end + theta[m]):.6g} deg: no weak oblique detonation turns the stream less")
                continue
            bs, fs = np.concatenate([[end], bs, [best[m]]]), np.concatenate([[f_end], fs, [most[m] - theta[m]]])
        else:
            bs = np.concatenate([[best[m]], bs, [0.5 * math.pi]])
            fs = np.concatenate([[most[m] - theta[m]], fs, [-theta[m]]])
        ok = np.isfinite(fs)
        bs, fs = bs[ok], fs[ok]
        change = np.flatnonzero(np.sign(fs[:-1]) != np.sign(fs[1:]))
        if branch == "weak":
            k = change[-1] if len(change) else 0
        else:
            k = change[0] if len(change) else 0
        lo[m], hi[m], flo[m], fhi[m] = bs[k], bs[k + 1], fs[k], fs[k + 1]
    good = np.array([not x for x in why], dtype=bool)
    found = np.full(n, math.nan)
    if good.any():
        sub = rows[good]
        target = theta[good]
        found[good] = _illinois(lambda b: w.normal(sub, b)[1] - target, lo[good], hi[good], flo[good], fhi[good])
    return found, most, why


def _checked_case(reactants, p, t, o_f, phi, transport, only, omit, trace, mach1, u1):
    items = _reactants.check(reactants, problems._ratio_name(o_f, phi))
    p1, t1 = values("p", p), values("t", t)
    if len(p1) != 1 or len(t1) != 1:
        raise ValueError("p and t: one initial state of the gas ahead")
    if (u1 is None) == (mach1 is None):
        raise ValueError("u1 and mach1: give one of them")
    speeds = values("u1", u1) if u1 is not None else values("mach1", mach1)
    ratios = problems._mixture(o_f, phi)
    species = problems._species_datasets(only, omit)
    case = problems._wave_case(items, species, flag("transport", transport), trace, ratios, p1, t1)
    return items, species, ratios, case, speeds, ("u1" if u1 is not None else "mach1")


def _cj_of(items, species, trace, ratios, p, t, index):
    import numpy as np

    cj = problems._detonation_batch(items, species, False, trace, ratios, values("p", p), values("t", t)).table
    take = lambda name: cj[name].to_numpy(dtype=float)[index]  # noqa: E731
    ok = (cj["status"] == "converged").to_numpy()[index]
    return {"d": np.where(ok, take("det_vel_m_s"), math.nan), "t": take("t_K"), "p": take("p_bar") * 1e5,
            "v": 1.0 / take("rho_kg_m3"), "gamma": take("gamma_s")}


def _oblique(wave, reactants, p, t, mach1, u1, theta, beta, frozen, branch, o_f, phi, transport, only, omit,
             trace):
    import numpy as np

    branch = choice("branch", branch, ("weak", "strong"))
    frozen = flag("frozen", frozen)
    if (theta is None) == (beta is None):
        raise ValueError("theta and beta: give one of them (degrees)")
    angle_name = "theta" if theta is not None else "beta"
    angles = values(angle_name, theta if theta is not None else beta)
    if any(a >= 90.0 for a in angles):
        raise ValueError(f"{angle_name}: angles in degrees below 90 (got {max(angles):g})")
    items, species, ratios, case, speeds, label = _checked_case(reactants, p, t, o_f, phi, transport, only, omit,
                                                                trace, mach1, u1)
    n, k, a = case["n"], len(speeds), len(angles)
    index = np.repeat(np.arange(n), k * a)
    speed = np.tile(np.repeat(speeds, a), n)
    angle = np.radians(np.tile(angles, n * k))
    gas1 = case["gas1"].take(index)
    q1 = speed if label == "u1" else speed * gas1.a
    cj = None
    if wave == "detonation":
        cj = _cj_of(items, species, trace, ratios, p, t, index)
        cj["theta"] = np.full(len(index), math.nan)
        r = (cj["v"] / gas1.v)
        b = np.arcsin(np.minimum(cj["d"] / q1, 1.0))
        cj["theta"] = b - np.arctan(r * np.tan(b))
    w = _Waves(case, np.asarray(index), q1, wave, frozen, cj=cj)
    m = len(index)
    why = [""] * m
    for i in range(m):
        if not gas1.ok[i]:
            why[i] = "the gas ahead cannot be evaluated at its pressure and temperature"
        elif wave == "detonation" and not np.isfinite(cj["d"][i]):
            why[i] = "no Chapman-Jouguet detonation of this mixture: no oblique detonation"
        elif w.lowest[i] >= 0.5 * math.pi - 1e-12:
            why[i] = (f"the stream, {q1[i]:.1f} m/s, is no faster than the "
                      + ("Chapman-Jouguet speed" if wave == "detonation" else "sound speed of the gas ahead")
                      + ": no oblique wave")
    most = np.full(m, math.nan)
    beta_of = np.full(m, math.nan)
    rows = np.array([i for i in range(m) if not why[i]], dtype=int)
    if len(rows) and angle_name == "theta":
        found, top, reasons = _solve_theta(w, rows, angle[rows], branch)
        beta_of[rows], most[rows] = found, top
        for j, i in enumerate(rows):
            why[i] = reasons[j]
    elif len(rows):
        for i in rows:
            if angle[i] <= w.lowest[i]:
                why[i] = (f"beta={math.degrees(angle[i]):g} deg is below the "
                          + ("CJ wave angle" if wave == "detonation" else "Mach angle")
                          + f", {math.degrees(w.lowest[i]):.6g} deg: the normal component is too slow for a {wave}")
            else:
                beta_of[i] = angle[i]
    rows = np.array([i for i in range(m) if not why[i]], dtype=int)
    jump_t, jump_p = np.full(m, math.nan), np.full(m, math.nan)
    solved = np.zeros(m, dtype=bool)
    kinds: list = [None if not why[i] else "no_solution" for i in range(m)]
    if len(rows):
        jump, th, _, ok = w.normal(rows, beta_of[rows])
        jump_t[rows], jump_p[rows], solved[rows] = jump.t, jump.p, ok
        for j, i in enumerate(rows):
            if not ok[j]:
                kinds[i] = jump.kind[j] or "no_solution"
                why[i] = jump.message[j] or f"no {wave} state on the strong branch at this wave angle"
    result = _table(w, index, jump_t, jump_p, solved, kinds, why, beta_of, most, label, speed, branch, case)
    # the angle given is the row's own, as given (a solved row meets it within 1e-11 rad)
    result._columns[angle_name + "_deg"] = np.tile(np.asarray(angles, dtype=float), n * k)
    return result


def _table(w, index, t2, p2, solved, kinds, why, beta, most, label, speed, branch, case, station=None,
           theta_offset=0.0):
    """The rows of solved oblique waves (or a polar), as a Result."""
    import numpy as np

    m = len(index)
    behind = w.states(t2[solved], p2[solved], w.index[solved]) if solved.any() else None
    v2, a2 = np.full(m, math.nan), np.full(m, math.nan)
    if behind is not None:
        v2[solved], a2[solved] = behind.v, behind.a
    ahead = w.ahead
    r = v2 / ahead.v
    theta = beta - np.arctan(r * np.tan(beta))
    wn = w.q1 * np.sin(beta)
    q2 = np.hypot(wn * r, w.q1 * np.cos(beta))
    gas1 = case["gas1"].take(index)
    front = {name: (None if v is None else np.asarray(v)[index]) for name, v in case["front"].items()}
    if station is not None:
        front["station"] = np.full(m, station, dtype=object)
    front[label + ("_m_s" if label == "u1" else "")] = np.asarray(speed, dtype=float)
    if branch is not None:  # a polar holds both branches
        front["branch"] = np.full(m, branch, dtype=object)
    front["beta_deg"] = np.degrees(beta)
    front["theta_deg"] = theta_offset - np.degrees(theta) if station == "reflected" else np.degrees(theta)
    extra = {"p_p1": p2 / gas1.p, "t_t1": t2 / gas1.t, "rho_rho1": gas1.v / v2, "un1_m_s": wn,
             "u2_m_s": q2, "mach2": q2 / a2, "theta_max_deg": np.degrees(most)}
    columns = problems._wave_columns(w.states, w.index, t2, p2, solved, kinds, why, front, extra, case["transport"])
    columns["beta_deg"] = np.where(np.asarray(solved), columns["beta_deg"], np.degrees(beta))
    columns["theta_max_deg"] = np.degrees(most)  # a deflection beyond it fails, and the row still tells it
    return results.Result.from_columns(columns, ("o_f", "beta_deg"))


def oblique_shock(reactants: Reactants, p: Values = None, t: Values = None, *, mach1: Values = None,
                  u1: Values = None, theta: Values = None, beta: Values = None, frozen: bool = False,
                  branch: str = "weak", o_f: Values = None, phi: Values = None, transport: bool = False,
                  only: Names = None, omit: Names = None, trace: float | None = None) -> results.Result:
    """Oblique shocks in a stream of the gas at p (bar) and t (K) moving at Mach numbers
    mach1 (over the frozen sound speed of the gas ahead) or speeds u1 (m/s), for the
    deflections theta or the wave angles beta (degrees; lists give one row per speed and
    angle). The shocked gas in equilibrium, or with the composition of the gas ahead
    (frozen=True). For a deflection: branch "weak" (the smaller wave angle) or "strong";
    beyond the detachment angle the row fails with a message that gives it. Columns add
    beta_deg, theta_deg, p_p1, t_t1, rho_rho1, un1_m_s (the normal component of the
    stream), u2_m_s and mach2 (the stream behind the shock) and theta_max_deg (the
    detachment angle, for given deflections). The reactants must be gases of the library."""
    return _oblique("shock", reactants, p, t, mach1, u1, theta, beta, frozen, branch, o_f, phi, transport, only,
                    omit, trace)


def oblique_detonation(reactants: Reactants, p: Values = None, t: Values = None, *, mach1: Values = None,
                       u1: Values = None, theta: Values = None, beta: Values = None, branch: str = "weak",
                       o_f: Values = None, phi: Values = None, transport: bool = False, only: Names = None,
                       omit: Names = None, trace: float | None = None) -> results.Result:
    """Oblique detonations in a stream of the unburned mixture (as oblique_shock), the
    burned gas in equilibrium on the strong branch of the Hugoniot of the normal
    component, which must be at least the Chapman-Jouguet speed: wave angles from the CJ
    wave angle asin(D_CJ/u1) to 90 degrees. For a deflection, "weak" is the smaller wave
    angle (down to the CJ wave's deflection, below which the row fails), "strong" the
    larger; beyond the detachment angle the row fails with a message that gives it."""
    return _oblique("detonation", reactants, p, t, mach1, u1, theta, beta, False, branch, o_f, phi, transport,
                    only, omit, trace)


def polar(reactants: Reactants, p: Values = None, t: Values = None, *, mach1: Values = None,
          u1: Values = None, wave: str = "shock", frozen: bool = False, points: int = 60,
          reflected: bool = False, theta: float | None = None, o_f: Values = None, phi: Values = None,
          transport: bool = False, only: Names = None, omit: Names = None,
          trace: float | None = None) -> results.Result:
    """The polar of an oblique shock (wave="shock", equilibrium or frozen) or detonation
    ("detonation") in a stream of one speed (mach1 or u1): one row per wave angle (points
    of them, from the Mach angle, or the CJ wave angle, to 90 degrees), with its
    deflection theta_deg and pressure ratio p_p1, station "incident". reflected=True adds
    the polar of the shock in the stream behind the weak incident wave of deflection theta
    (degrees), station "reflected", its theta_deg the stream's direction after it (the
    incident deflection less the reflected one) and p_p1 over the first gas's pressure."""
    import numpy as np

    wave = choice("wave", wave, ("shock", "detonation"))
    frozen = flag("frozen", frozen)
    if wave == "detonation" and frozen:
        raise ValueError("frozen: a detonation's burned gas is in equilibrium")
    if isinstance(points, bool) or not isinstance(points, int) or points < 3:
        raise ValueError(f"points: a whole number of wave angles, at least 3 (got {points!r})")
    reflected = flag("reflected", reflected)
    if reflected and theta is None:
        raise ValueError("theta: the incident wave's deflection (degrees) behind which the reflected polar is drawn")
    items, species, ratios, case, speeds, label = _checked_case(reactants, p, t, o_f, phi, transport, only, omit,
                                                                trace, mach1, u1)
    if len(speeds) != 1:
        raise ValueError(f"{label}: a polar is of one stream speed")
    n = case["n"]
    index = np.repeat(np.arange(n), points)
    gas1 = case["gas1"].take(index)
    q1 = speeds[0] * (gas1.a if label == "mach1" else 1.0)
    cj = None
    if wave == "detonation":
        cj = _cj_of(items, species, trace, ratios, p, t, index)
    w = _Waves(case, index, q1, wave, frozen, cj=cj)
    s = (1.0 - np.cos(np.linspace(0.0, math.pi, points + 2)[1:-1])) / 2  # closer at both ends
    beta = w.lowest + (0.5 * math.pi - w.lowest) * np.tile(s, n)
    rows = np.flatnonzero(gas1.ok & (w.lowest < 0.5 * math.pi))
    jump_t, jump_p = np.full(len(index), math.nan), np.full(len(index), math.nan)
    solved = np.zeros(len(index), dtype=bool)
    kinds: list = ["no_solution"] * len(index)
    why = ["the stream is no faster than the wave: no polar"] * len(index)
    if len(rows):
        jump, _, _, ok = w.normal(rows, beta[rows], warm=False)
        jump_t[rows], jump_p[rows], solved[rows] = jump.t, jump.p, ok
        for j, i in enumerate(rows):
            kinds[i], why[i] = (None, "") if ok[j] else (jump.kind[j] or "no_solution", jump.message[j]
                                                         or "no state on the strong branch")
    most = np.full(len(index), math.nan)
    first = _table(w, index, jump_t, jump_p, solved, kinds, why, beta, most, label, np.full(len(index), speeds[0]),
                   None, case, station="incident")
    if not reflected:
        return first
    return _with_reflected(first, case, items, species, trace, ratios, p, t, label, speeds[0], wave, frozen,
                           math.radians(values("theta", theta)[0]), points)


def _with_reflected(first, case, items, species, trace, ratios, p, t, label, speed, wave, frozen, theta, points):
    """The polar and the polar of the shock in the stream behind its weak wave of
    deflection theta."""
    import numpy as np
    import pandas as pd

    n = case["n"]
    index = np.arange(n)
    gas1 = case["gas1"].take(index)
    q1 = speed * (gas1.a if label == "mach1" else 1.0)
    cj = _cj_of(items, species, trace, ratios, p, t, index) if wave == "detonation" else None
    if cj is not None:
        r = cj["v"] / gas1.v
        b = np.arcsin(np.minimum(cj["d"] / q1, 1.0))
        cj["theta"] = b - np.arctan(r * np.tan(b))
    w = _Waves(case, index, q1, wave, frozen, cj=cj)
    found, most, why = _solve_theta(w, index, np.full(n, theta), "weak")
    ok = np.array([not x for x in why], dtype=bool)
    jump, _, _, solved = w.normal(index, np.where(ok, found, 0.5), warm=True)
    solved &= ok
    gas2 = jump.gas
    r = gas2.v / gas1.v
    q2 = np.hypot(q1 * np.sin(found) * r, q1 * np.cos(found))
    back = np.repeat(index, points)
    gas2 = hugoniot.Gas(*(getattr(gas2, f)[back] for f in gas2.__dataclass_fields__))
    # the gas behind an incident detonation is burned: its reflected shock is in equilibrium
    w2 = _Waves(case, back, q2[back], "shock", frozen, ahead=gas2)
    s = (1.0 - np.cos(np.linspace(0.0, math.pi, points + 2)[1:-1])) / 2
    beta = w2.lowest + (0.5 * math.pi - w2.lowest) * np.tile(s, n)
    rows = np.flatnonzero(solved[back] & (w2.lowest < 0.5 * math.pi))
    m = len(back)
    t3, p3, done = np.full(m, math.nan), np.full(m, math.nan), np.zeros(m, dtype=bool)
    kinds: list = ["no_solution"] * m
    reasons = [why[back[i]] or "the stream behind the incident wave is not supersonic: no reflected polar"
               for i in range(m)]
    if len(rows):
        j3, _, _, ok3 = w2.normal(rows, beta[rows], warm=False)
        t3[rows], p3[rows], done[rows] = j3.t, j3.p, ok3
        for j, i in enumerate(rows):
            kinds[i], reasons[i] = (None, "") if ok3[j] else (j3.kind[j] or "no_solution", j3.message[j])
    second = _table(w2, back, t3, p3, done, kinds, reasons, beta, np.full(m, math.nan), label, np.full(m, speed),
                    None, case, station="reflected", theta_offset=math.degrees(theta))
    table = pd.concat([first.table, second.table], ignore_index=True)
    species_cols = sorted(c for c in table.columns if c.startswith("x_"))
    failed = (table["status"] == "failed").to_numpy()
    for c in species_cols:
        table[c] = np.where(failed, math.nan, table[c].fillna(0.0).to_numpy())
    order = [c for c in table.columns if not c.startswith("x_") and c not in results.STATUS]
    table = table[order + list(results.STATUS) + species_cols]
    return results.Result.from_columns({c: table[c].to_numpy() for c in table.columns}, first.keys)


def plot_polar(result: results.Result, path: str | None = None, ax: Any = None, **style: Any) -> Any:
    """Draws a polar table (vorel.polar): p_p1 against the deflection, each station's
    curve with its mirror image (the wave turning the stream the other way); saves a PNG
    when path is given; returns the axes."""
    from vorel import plots

    table = result.table
    for column in ("theta_deg", "p_p1"):
        if column not in table.columns:
            raise ValueError(f"{column!r} is not a column of the table: is it a polar (vorel.polar)?")
    own = ax is None
    ax = plots.axes(ax, path)
    table = table[table["status"] == "converged"]
    stations = table["station"] if "station" in table.columns else None
    for station in (list(dict.fromkeys(stations)) if stations is not None else [None]):
        part = table if station is None else table[stations == station]
        part = part.sort_values("beta_deg")
        theta = part["theta_deg"].to_numpy()
        # the mirror image: the same wave turning the stream the other way (about the
        # incident deflection for the reflected polar)
        centre = 0.0 if station != "reflected" else float(part["theta_deg"].iloc[-1])
        line, = ax.plot(theta, part["p_p1"], label=station or "polar", **style)
        ax.plot(2 * centre - theta, part["p_p1"], color=line.get_color(), **style)
    ax.set_xlabel("deflection theta [deg]")
    ax.set_ylabel("P/P1")
    ax.legend()
    return plots.finish(ax, path, own)
