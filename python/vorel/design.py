"""Rocket design on the engine's results: performance at an ambient pressure, the
mixture ratio of the best performance, and the size of an engine of a given thrust.

Every quantity follows from a rocket table's own columns (per exit: isp_m_s, the exhaust
velocity u_e; ivac_m_s = u_e + pe Ae/mdot; ae_at; cstar_m_s; pc_bar):

    Ae/mdot  = (Ae/At) c* / Pc
    Isp_amb  = lambda u_e + (pe - p_amb) Ae/mdot     (= Ivac - p_amb (Ae/At) c*/Pc for lambda = 1)
    CF_amb   = Isp_amb / c*
    lambda   = (1 + cos alpha) / 2                   (a conical nozzle of half-angle alpha)
    At = F / (CF_amb Pc),  mdot = Pc At / c*

The flow column says how the exit meets the ambient pressure: "vacuum", "underexpanded"
(pe > p_amb), "matched" (within 1e-6), "overexpanded" (pe < p_amb) or "separated": by
the Summerfield criterion, the flow leaves the wall of a nozzle whose exit pressure is
below 0.4 of the ambient one (Summerfield, Foster and Swan, 1954). There the formula's
Isp_amb is what the full nozzle would give if the flow stayed attached, not what it gives.
"""

from __future__ import annotations

import math
import numbers
from dataclasses import dataclass
from typing import TYPE_CHECKING, Any

from vorel.kinds import unit
from vorel.reactants import bulk_density

if TYPE_CHECKING:
    import pandas as pd

    from vorel.arguments import Values
    from vorel.reactants import Reactants
    from vorel.results import Result

__all__ = ["ambient", "optimum_mixture", "size", "bulk_density", "divergence_factor", "plot", "Optimum"]

SEPARATION_RATIO = 0.4   # pe/p_amb below which the flow separates (Summerfield criterion)
MATCHED = 1e-6           # relative difference of pe and p_amb taken as optimum expansion
GOLDEN = (math.sqrt(5.0) - 1.0) / 2.0


def divergence_factor(half_angle: float | None) -> float:
    """(1 + cos alpha)/2, the share of a conical nozzle's exit momentum along its axis;
    half_angle in degrees (None: 1, an ideal nozzle)."""
    if half_angle is None:
        return 1.0
    a = float(half_angle)
    if not 0.0 <= a < 90.0:
        raise ValueError(f"half_angle: a cone's half-angle in degrees, 0 to below 90 (got {half_angle!r})")
    return (1.0 + math.cos(math.radians(a))) / 2.0


def _table(result):
    table = getattr(result, "table", result)
    missing = [c for c in ("pc_bar", "station", "isp_m_s", "ivac_m_s", "ae_at", "cstar_m_s", "p_bar")
               if c not in table.columns]
    if missing:
        raise ValueError(f"a rocket table is needed (the table of vorel.rocket); it lacks {', '.join(missing)}")
    return table


def _pressures(p_amb):
    listed = [p_amb] if isinstance(p_amb, numbers.Real) else list(p_amb)
    if not listed or any(isinstance(p, bool) or not isinstance(p, numbers.Real) or not p >= 0.0 or
                         not math.isfinite(p) for p in listed):
        raise ValueError(f"p_amb: ambient pressures in bar, 0 (vacuum) or more (got {p_amb!r})")
    return [float(p) for p in listed]


def _flow(pe, p):
    if p == 0.0:
        return "vacuum"
    if abs(pe / p - 1.0) <= MATCHED:
        return "matched"
    if pe > p:
        return "underexpanded"
    return "separated" if pe < SEPARATION_RATIO * p else "overexpanded"


def ambient(result: Result | pd.DataFrame, p_amb: Values, half_angle: float | None = None) -> pd.DataFrame:
    """The throat and exit rows of a rocket result (or table) at each ambient pressure
    p_amb (bar, one or a list: sea level to vacuum), with the columns p_amb_bar,
    isp_amb_m_s, cf_amb, pe_p_amb (exit over ambient pressure) and flow (see the module);
    half_angle (degrees) applies a conical nozzle's divergence factor to the exit momentum,
    to isp_amb_m_s and to ivac_m_s alike. One row per ambient pressure, chamber condition
    and exit; failed rows keep NaN."""
    import numpy as np
    import pandas as pd

    table = _table(result)
    rows = table[table["station"].isin(("throat", "exit"))].reset_index(drop=True)
    lam = divergence_factor(half_angle)
    u = rows["isp_m_s"].to_numpy(float)
    pressure_term = rows["ivac_m_s"].to_numpy(float) - u           # pe Ae/mdot
    area_per_flow = rows["ae_at"].to_numpy(float) * rows["cstar_m_s"].to_numpy(float) / rows["pc_bar"].to_numpy(float)
    pe = rows["p_bar"].to_numpy(float)
    out = []
    for p in _pressures(p_amb):
        t = rows.copy()
        t.insert(t.columns.get_loc("station") + 2, "p_amb_bar", p)
        isp = lam * u + pressure_term - p * area_per_flow
        t["ivac_m_s"] = lam * u + pressure_term
        t["isp_amb_m_s"] = isp
        t["cf_amb"] = isp / rows["cstar_m_s"].to_numpy(float)
        t["pe_p_amb"] = pe / p if p > 0.0 else np.inf
        t["flow"] = [_flow(a, p) if math.isfinite(a) else None for a in pe]
        out.append(t)
    return pd.concat(out, ignore_index=True)


def size(result: Result | pd.DataFrame, thrust: float, p_amb: float = 0.0,
         half_angle: float | None = None) -> pd.DataFrame:
    """The engine of thrust F (N) at ambient pressure p_amb (bar) for each throat and exit
    row of a rocket result (or table, or an ambient table): at_m2, dt_m, ae_m2, de_m,
    mdot_kg_s, mdot_fuel_kg_s, mdot_ox_kg_s, with cf_amb and isp_amb_m_s. F = CF Pc At,
    mdot = Pc At / c*; the flows split by the row's O/F."""
    F = float(thrust)
    if not F > 0.0 or not math.isfinite(F):
        raise ValueError(f"thrust: a force in N above 0 (got {thrust!r})")
    table = _table(result)
    rows = table if "isp_amb_m_s" in table.columns else ambient(table, p_amb, half_angle)
    if "isp_amb_m_s" in table.columns and (p_amb != 0.0 or half_angle is not None):
        raise ValueError("an ambient table has its ambient pressure and nozzle: give p_amb and half_angle "
                         "to ambient(), or size the rocket table")
    rows = rows.copy()
    pc = rows["pc_bar"].to_numpy(float) * 1e5
    at = F / (rows["cf_amb"].to_numpy(float) * pc)
    rows["thrust_N"] = F
    rows["at_m2"] = at
    rows["dt_m"] = (4.0 * at / math.pi) ** 0.5
    rows["ae_m2"] = at * rows["ae_at"].to_numpy(float)
    rows["de_m"] = (4.0 * rows["ae_m2"].to_numpy(float) / math.pi) ** 0.5
    mdot = pc * at / rows["cstar_m_s"].to_numpy(float)
    rows["mdot_kg_s"] = mdot
    oxf = rows["o_f"].to_numpy(float) if "o_f" in rows.columns else float("nan")
    rows["mdot_fuel_kg_s"] = mdot / (1.0 + oxf)
    rows["mdot_ox_kg_s"] = mdot * oxf / (1.0 + oxf)
    return rows


@dataclass
class Optimum:
    """The mixture ratio of the best performance: o_f, value (of quantity), quantity
    ("isp_amb_m_s" or "isp_rho_kg_m2s", Isp times bulk density), row (its ambient-table row), curve (every
    mixture ratio evaluated, in O/F order: o_f and value), at_bound (the best lies on a
    bound of the search)."""

    o_f: float
    value: float
    quantity: str
    row: object
    curve: object
    at_bound: bool

    def plot(self, path=None, ax=None, **style):
        """The curve the optimum came from, the optimum marked with a star; a PNG when
        path is given; returns the axes."""
        import matplotlib

        if ax is None and path is not None:
            matplotlib.use("Agg", force=False)
        import matplotlib.pyplot as plt

        if ax is None:
            _, ax = plt.subplots(figsize=(7, 4.5))
        line, = ax.plot(self.curve["o_f"], self.curve["value"], marker="o", markersize=3, **style)
        ax.plot([self.o_f], [self.value], "*", markersize=12, color=line.get_color())
        ax.set_xlabel("O/F")
        ax.set_ylabel(f"{self.quantity} [{unit(self.quantity)}]")
        if path is not None:
            ax.figure.savefig(path, dpi=120, bbox_inches="tight")
        return ax


def optimum_mixture(reactants: Reactants, *, pc: float, bounds: tuple[float, float], sup: float | None = None,
                    pe: float | None = None, p_amb: float = 0.0, half_angle: float | None = None,
                    densities: dict[str, float] | bool | None = None, scan: int = 9, xtol: float = 1e-3,
                    **rocket_options: Any) -> Optimum:
    """The O/F within bounds (lo, hi) of the largest Isp at ambient pressure p_amb (bar;
    0, vacuum, by default), or with densities of the largest density impulse Isp_amb x
    bulk density (densities: {name: kg/m^3}, or True for the library's ingredient
    densities). The exit: an area ratio sup, or an exit pressure pe
    (bar; pe=p_amb for optimum expansion). A scan of `scan` ratios over the bounds
    brackets the best, then a golden-section search narrows it to xtol in O/F. Other
    options go to vorel.rocket (frozen, nfz, acat, only, ...). Returns an Optimum."""
    import pandas as pd

    from vorel.problems import rocket

    lo, hi = (float(b) for b in bounds)
    if not 0.0 < lo < hi:
        raise ValueError(f"bounds: two mixture ratios 0 < lo < hi (got {bounds!r})")
    if (sup is None) == (pe is None):
        raise ValueError("sup or pe: the exit is an area ratio or an exit pressure (one of them)")
    if not isinstance(scan, int) or isinstance(scan, bool) or scan < 3:
        raise ValueError(f"scan: at least 3 mixture ratios (got {scan!r})")
    for name in ("pc", "sup", "pe"):
        value = {"pc": pc, "sup": sup, "pe": pe}[name]
        if value is not None and not isinstance(value, (int, float)):
            raise ValueError(f"{name}: one value (got {value!r})")
    quantity = "isp_rho_kg_m2s" if densities not in (None, False) else "isp_amb_m_s"
    densities = None if isinstance(densities, bool) else densities
    rated = quantity != "isp_amb_m_s"
    exit_option = {"sup": [sup]} if sup is not None else {"pe": [pe]}
    seen = {}

    def evaluate(ratios):
        got = ambient(rocket(reactants, pc=pc, o_f=list(ratios), **exit_option, **rocket_options), p_amb,
                      half_angle)
        for x, (_, row) in zip(ratios, got[got["station"] == "exit"].iterrows()):
            value = row["isp_amb_m_s"] if row["status"] == "converged" else float("nan")
            if rated and math.isfinite(value):
                value *= bulk_density(reactants, x, densities)
            seen[x] = (value, row)
        return [seen[x][0] for x in ratios]

    grid = [lo + (hi - lo) * k / (scan - 1) for k in range(scan)]
    values = evaluate(grid)
    finite = [k for k, v in enumerate(values) if math.isfinite(v)]
    if not finite:
        raise ValueError(f"no mixture ratio of {lo:g}-{hi:g} gives a result: {seen[grid[0]][1]['message']}")
    best = max(finite, key=lambda k: values[k])
    a, b = grid[max(best - 1, 0)], grid[min(best + 1, scan - 1)]
    # Golden-section search of the bracket around the best of the scan.
    c, d = b - GOLDEN * (b - a), a + GOLDEN * (b - a)
    fc, fd = evaluate([c])[0], evaluate([d])[0]
    while b - a > xtol:
        if not fc < fd:  # NaN at d counts as worse
            b, d, fd = d, c, fc
            c = b - GOLDEN * (b - a)
            fc = evaluate([c])[0]
        else:
            a, c, fc = c, d, fd
            d = a + GOLDEN * (b - a)
            fd = evaluate([d])[0]
    x = max((k for k in seen if math.isfinite(seen[k][0])), key=lambda k: seen[k][0])
    curve = pd.DataFrame(sorted((k, v[0]) for k, v in seen.items()), columns=["o_f", "value"])
    at_bound = x - lo <= xtol or hi - x <= xtol
    return Optimum(x, seen[x][0], quantity, seen[x][1], curve, at_bound)


def plot(table: pd.DataFrame, x: str = "o_f", y: str = "isp_amb_m_s", by: str | None = None,
         path: str | None = None, ax: Any = None, **style: Any) -> Any:
    """Draws the exits of an ambient (or sizing) table: y against x (Isp against O/F, or
    against ae_at for the area ratio), one line per value of by (p_amb_bar by default
    when the table holds several ambient pressures) and per exit (against O/F) or per
    chamber condition (against the area ratio); a PNG when path is given; returns the
    axes."""
    import matplotlib

    if ax is None and path is not None:
        matplotlib.use("Agg", force=False)
    import matplotlib.pyplot as plt

    for column in (x, y, by):
        if column is not None and column not in table.columns:
            raise ValueError(f"{column!r} is not a column of the table (columns: {', '.join(table.columns)})")
    rows = table[(table["station"] == "exit") & (table["status"] == "converged")]
    if by is None and "p_amb_bar" in rows.columns and rows["p_amb_bar"].nunique() > 1:
        by = "p_amb_bar"
    others = [c for c in ("exit", "o_f", "pc_bar") if c in rows.columns and c not in (x, by)
              and not (c == "exit" and x == "ae_at") and rows[c].nunique() > 1]
    keys = ([by] if by else []) + others
    if ax is None:
        _, ax = plt.subplots(figsize=(7, 4.5))
    groups = rows.groupby(keys, sort=False) if keys else [((), rows)]
    for name, part in groups:
        name = name if isinstance(name, tuple) else (name,)
        label = ", ".join(f"{k}={v:g}" if isinstance(v, float) else f"{v}" for k, v in zip(keys, name)) or None
        part = part.sort_values(x)
        ax.plot(part[x], part[y], marker="o", markersize=3, label=label, **style)
    ax.set_xlabel(x)
    ax.set_ylabel(y)
    if keys:
        ax.legend()
    if path is not None:
        ax.figure.savefig(path, dpi=120, bbox_inches="tight")
    return ax
