"""Results of the Python interface: one table row per point (or rocket station, or shock),
read out of the state blocks of the run that computed it.

Columns (units in the name; SI throughout):

    o_f            oxidant-to-fuel mass ratio of the point
    p_bar, t_K     pressure, temperature
    rho_kg_m3      density
    h_kJ_kg, u_kJ_kg, g_kJ_kg, s_kJ_kgK
                   enthalpy, internal energy, Gibbs energy, entropy per kilogram
    cp_kJ_kgK      heat capacity (equilibrium, or frozen for frozen points)
    m_g_mol        molecular weight of the gas (1/n)
    mw_g_mol       molecular weight of the mixture, condensed species included
    gamma_s        isentropic exponent
    son_m_s        sonic velocity
    dlnv_dlnp_t, dlnv_dlnt_p        (dlnV/dlnP) at constant T, (dlnV/dlnT) at constant P
    visc_Pa_s, cp_eq_kJ_kgK, cond_eq_W_mK, pr_eq, cp_fr_kJ_kgK, cond_fr_W_mK, pr_fr
                   transport properties (transport=True): viscosity in Pa s,
                   conductivity in W/(m K), with and without the reactions' share
    status         "converged", "failed", "stopped" (outside the species data's range) or
                   "unreliable" (kept, but the engine says its answer is not reliable)
    kind, message  why a point failed or stopped: the engine's kind code and message
    frozen         True where the point was computed with a frozen composition
    x_NAME         mole fraction of each product species that some row holds (the
                   engine drops a species below about 1e-8, or below the trace option's
                   value when given); 0 where a row does not hold it, NaN in a row that
                   has no results

Values that do not exist at a station are NaN (a rocket chamber's Ae/At, Mach number,
Isp, Ivac and CF), and so is every value of a failed row.

Rockets add station ("chamber", "injector", "comb_end", "throat", "exit"), pc_bar,
pinf_p, ae_at, mach, cstar_m_s, cf, isp_m_s, ivac_m_s, and the propellant's bulk density
rho_bulk_kg_m3 (1/rho = sum w_i/rho_i over the reactants, from the densities of the
library's ingredients; NaN, with Result.notes saying why, when one has none) with the
density impulses isp_rho_kg_m2s and ivac_rho_kg_m2s; detonations their detonation
velocity and ratios; shocks u1_m_s, mach1, station ("incident", "reflected") and the
ratios across the shock.
"""

from __future__ import annotations

import math
from typing import Any

from vorel.kinds import unit

RR = 8314.51  # J/(kmol K): the engine's gas constant
# The engine's transport units, millipoise and mW/(cm K), in SI
PA_S_PER_MILLIPOISE = 1e-4
W_MK_PER_MW_CMK = 0.1

PRTOUT_MEMBERS = ("ttt", "ppp", "hsum", "ssum", "wm", "cpr", "gammas", "vlm", "totn", "dlvpt", "dlvtp")
TRPTS_MEMBERS = ("vis", "cpeql", "coneql", "preql", "cpfro", "confro", "prfro")


def point_properties(blocks, k, transport=False):
    """The thermodynamic properties of column k (1-based) of a run's blocks."""
    pr = {m: blocks["prtout"][m][k - 1] for m in PRTOUT_MEMBERS}
    tr = {m: blocks["trpts"][m][k - 1] for m in TRPTS_MEMBERS} if transport else None
    return {name: float(v) for name, v in state_columns(pr, tr).items()}


def state_columns(pr, tr=None):
    """The properties of points from their block members (numbers, or arrays of one value
    per point): pr holds prtout's, tr (when given) trpts's."""
    import numpy as np

    t, p, v, wm, gammas, totn = (np.asarray(pr[m], dtype=float) for m in ("ttt", "ppp", "vlm", "wm", "gammas", "totn"))
    hsum, ssum = np.asarray(pr["hsum"], dtype=float), np.asarray(pr["ssum"], dtype=float)
    with np.errstate(divide="ignore", invalid="ignore"):
        row = {
            "p_bar": p, "t_K": t, "rho_kg_m3": np.where(v != 0, 1e5 / v, math.nan),
            "h_kJ_kg": hsum * RR / 1000.0,
            "u_kJ_kg": (hsum * RR - p * v) / 1000.0,
            "g_kJ_kg": (hsum - t * ssum) * RR / 1000.0,
            "s_kJ_kgK": ssum * RR / 1000.0,
            "cp_kJ_kgK": np.asarray(pr["cpr"], dtype=float) * RR / 1000.0,
            "m_g_mol": wm, "mw_g_mol": np.where(totn > 0, 1.0 / totn, math.nan),
            "gamma_s": gammas,
            # no sound speed where the engine's gamma is not positive (a gas beyond its data)
            "son_m_s": np.where((wm > 0) & (gammas > 0), np.sqrt(np.abs(RR * t * gammas / wm)), math.nan),
            "dlnv_dlnp_t": np.asarray(pr["dlvpt"], dtype=float), "dlnv_dlnt_p": np.asarray(pr["dlvtp"], dtype=float),
        }
    if tr is not None:
        row.update({"visc_Pa_s": np.asarray(tr["vis"]) * PA_S_PER_MILLIPOISE, "cp_eq_kJ_kgK": np.asarray(tr["cpeql"]),
                    "cond_eq_W_mK": np.asarray(tr["coneql"]) * W_MK_PER_MW_CMK,
                    "pr_eq": np.asarray(tr["preql"]), "cp_fr_kJ_kgK": np.asarray(tr["cpfro"]),
                    "cond_fr_W_mK": np.asarray(tr["confro"]) * W_MK_PER_MW_CMK, "pr_fr": np.asarray(tr["prfro"])})
    return row


def composition(blocks, k):
    """Mole fractions of every product species at column k (1-based), as the engine holds
    them; which of them become columns is the table's choice (see table_layout)."""
    en = blocks["comp"]["en"][:, k - 1]
    total = blocks["prtout"]["totn"][k - 1]
    names = blocks["cdata"]["prod"]
    if not total > 0:
        return {}
    return {"x_" + names[j]: en[j - 1] / total for j in range(1, blocks["indx"]["ngc"] + 1) if en[j - 1] > 0}


def reactant_composition(blocks, k):
    """Mole fractions of a gas of the reactants' composition at column k: a frozen shock's
    gas, named as the report names it (a reactant that is no product by its own name)."""
    en = blocks["comp"]["en"][:, k - 1]
    m = blocks["prtout"]["wm"][k - 1]
    out = {}
    for n in range(blocks["reactn"]["nreac"]):
        j = int(blocks["reactn"]["jray"][n])
        if j < 1 or j > len(en):
            continue
        name = blocks["cdata"]["prod"][j] if j <= blocks["indx"]["ngc"] else blocks["cdata"]["rname"][n]
        out["x_" + name] = out.get("x_" + name, 0.0) + en[j - 1] * m
    return out


STATUS = ("status", "kind", "message")  # the last columns before the species


def failed_row(status="failed", kind=None, message=""):
    return {"status": status, "kind": kind, "message": message}


def outcome_fields(point):
    """status, kind and message of an outcome point."""
    if point["status"] == "converged":
        return {"status": "converged", "kind": None, "message": ""}
    text = "; ".join(m["text"] for m in point["messages"])
    return {"status": point["status"], "kind": point["kind"], "message": text}


def case_message(record):
    """Why a run produced no point: the run's fatal error or the case's messages."""
    listed = list(record["fatal"])
    for case in record["cases"]:
        listed += case["messages"]
    kind = listed[0]["kind"] if listed else None
    return kind, "; ".join(m["text"] for m in listed) or "no results"


class Result:
    """A computed problem: `table` (pandas DataFrame, one row per point or station),
    `report` (the engine's report text of every run, in order), `failed` (the rows whose
    status is not "converged", with the engine's message), `units` (column to unit),
    `notes` (what the columns cannot show: a density not known ...) and `recoveries`
    (the tries of a recover=True call, see vorel.recovery.recover_rows)."""

    def __init__(self, rows, reports, keys):
        self._rows = rows  # as read: a sweep lays out the rows of all its points together
        self.notes: list = []
        self.recoveries: list = []
        self.columns, self._filled = table_layout(rows)
        self._columns = None
        self.report = "\n".join(reports)
        self.keys = keys
        self._units = None
        self._table = None

    @classmethod
    def from_columns(cls, columns, keys, report="", notes=()):
        """A table given as its columns (name to array, in table order)."""
        self = cls.__new__(cls)
        self.notes = list(notes)
        self.recoveries = []
        self._rows = None
        self._columns = columns
        self._table = None
        self.columns = list(columns)
        self._filled = None
        self.report = report
        self.keys = keys
        self._units = None
        return self

    @classmethod
    def from_batch(cls, front, got, transport, keys, report="", extra=()):
        """The table of points solved in one engine call: front holds the columns that
        name each point (o_f, phi, the assigned state; None for a column the points do
        not have), got what the batch returned (failed_batch when the case could not run)."""
        return cls.from_columns(batch_columns(front, got, transport, extra), keys, report)

    def arrays(self):
        """The table's columns as arrays (name to numpy array, in table order), without
        building the DataFrame when the result was made from columns: what a worker of a
        sweep sends back, cheaper to pickle than a DataFrame and gathered by the parent
        into one table."""
        if self._columns is not None:
            return dict(self._columns)
        return {name: self.table[name].to_numpy() for name in self.table.columns}

    @property
    def units(self):
        if self._units is None:
            self._units = _units(self.columns)
        return self._units

    @property
    def rows(self):
        """The rows as dicts, as DataFrame.to_dict("records") gives them; from the columns
        when the table was not built (a sweep of a user's function takes a call's rows)."""
        if self._rows is None:
            if self._columns is not None:
                names = list(self._columns)
                values = [column.tolist() if hasattr(column, "tolist") else list(column)
                          for column in self._columns.values()]
                self._rows = [dict(zip(names, row)) for row in zip(*values)]
            else:
                self._rows = self.table.to_dict("records")
        return self._rows

    @property
    def table(self):
        if self._table is None:  # built on first use: a sweep takes the rows as they are
            import pandas as pd

            if self._filled is None:
                self._table = frame(self._columns)
                self._columns = None
            else:
                self._table = pd.DataFrame(self._filled, columns=self.columns)
        return self._table

    @property
    def failed(self):
        return self.table[self.table["status"] != "converged"]

    @property
    def composition(self):
        return self.table[[c for c in self.table.columns if c.startswith("x_")]]

    def __repr__(self):
        return f"<vorel.Result: {len(self.table)} rows, {len(self.failed)} not converged>"

    def plot(self, x: str, y: str | list[str], path: str | None = None, ax: Any = None, by: str | None = None,
             station: str | None = None, **style: Any) -> Any:
        """Draws y (a column name or a list of them) against x; with by, one line per
        value of that column; rows of one station kind (station; the exits by default).
        Saves a PNG when path is given; returns the axes."""
        from vorel import plots

        return plots.plot_table(self.table, x, y, path=path, ax=ax, by=by, units=self.units, station=station,
                                **style)


# A block at least this large gets pages of its own (see fresh_block).
LARGE_BLOCK = 1 << 22


def fresh_block(rows, n):
    """An uninitialised float block of rows x n. numpy asks the kernel for huge pages on
    a large array; where the kernel compacts memory to find them, the first touch of each
    page costs several times more than that of a plain page (48 against 8.5 ms for 24 MB
    on a busy machine), so a large block is mapped on its own, with plain pages; the
    block keeps its mapping."""
    import mmap

    import numpy as np

    size = rows * n * 8
    if size < LARGE_BLOCK:
        return np.empty((rows, n))
    return np.ndarray((rows, n), dtype=np.float64, buffer=mmap.mmap(-1, size))


def float_block(names, n):
    """Room for the float columns of a table of n rows: each column a row of one block,
    which frame() gives to pandas as it is."""
    return dict(zip(names, fresh_block(len(names), n)))


def _block_of(columns, floats):
    """The float_block whose first rows, in order, are the float columns (as a block of
    those rows alone); None when they are not."""
    import numpy as np

    block = columns[floats[0]].base if floats else None
    if not (isinstance(block, np.ndarray) and block.ndim == 2 and block.shape[0] >= len(floats)
            and block.dtype == np.float64 and block.flags.c_contiguous):
        return None
    if any(len(v) != block.shape[1] for v in columns.values()):
        return None
    if any(columns[c].base is not block or columns[c].ctypes.data != block[i].ctypes.data
           for i, c in enumerate(floats)):
        return None
    return block[:len(floats)]


def frame(columns):
    """The DataFrame of columns (name to array, in table order). When the float columns
    are the rows of one float_block, in order, pandas takes the block as its storage and
    the other columns are inserted where they stand: in a large table that saves a copy
    of every column into fresh memory. A large table's float columns are else copied into
    a fresh_block first (pandas would copy them into memory slower to touch); a small
    table pandas builds from the dict."""
    import numpy as np
    import pandas as pd

    floats = [c for c, v in columns.items() if isinstance(v, np.ndarray) and v.dtype == np.float64 and v.ndim == 1]
    block = _block_of(columns, floats)
    if block is None:
        n = len(columns[floats[0]]) if floats else 0
        if len(floats) * n * 8 < LARGE_BLOCK or any(len(v) != n for v in columns.values()):
            return pd.DataFrame(columns)
        rows = float_block(floats, n)
        for c in floats:
            rows[c][:] = columns[c]
        columns = {c: rows.get(c, v) for c, v in columns.items()}
        block = _block_of(columns, floats)
    table = pd.DataFrame(block.T, columns=floats, copy=False)
    for at, c in enumerate(columns):
        if c not in table.columns:
            table.insert(at, c, columns[c])
    return table


def _units(columns):
    return {c: unit(c) for c in columns}


# The property columns of a batch, in the order of a row read from a report column: the
# table's name and the batch's array.
BATCH_PROPERTIES = (("rho_kg_m3", "rho"), ("h_kJ_kg", "h"), ("u_kJ_kg", "u"), ("g_kJ_kg", "g"),
                    ("s_kJ_kgK", "s"), ("cp_kJ_kgK", "cp"), ("m_g_mol", "m"), ("mw_g_mol", "mw"),
                    ("gamma_s", "gammas"), ("son_m_s", "son"), ("dlnv_dlnp_t", "dlvpt"), ("dlnv_dlnt_p", "dlvtp"))
BATCH_TRANSPORT = (("visc_Pa_s", "vis"), ("cp_eq_kJ_kgK", "cpeql"), ("cond_eq_W_mK", "coneql"), ("pr_eq", "preql"),
                   ("cp_fr_kJ_kgK", "cpfro"), ("cond_fr_W_mK", "confro"), ("pr_fr", "prfro"))


def failed_batch(n, kind, text):
    """What a batch would return if every point failed for the case's reason."""
    import numpy as np

    from vorel import _batch

    got = {name: np.full(n, math.nan) for _, name in BATCH_PROPERTIES + BATCH_TRANSPORT}
    got.update(t=np.full(n, math.nan), p=np.full(n, math.nan), oxf=np.full(n, math.nan),
               x=np.zeros((n, 0)), species=[], messages=[text],
               status=np.full(n, _batch.statuses.index("failed") + 1, dtype=np.int32),
               kind=np.full(n, _batch.kinds.index(kind) if kind in _batch.kinds else 0, dtype=np.int32),
               message=np.zeros(n, dtype=np.int32))
    return got


def with_refused(got, keep, refused):
    """A batch's results with rows put in for the points that were not solved: keep marks
    the solved ones, refused gives each other point's message (kind "error")."""
    import numpy as np

    out = dict(got)
    n = len(keep)
    for key, value in got.items():
        if isinstance(value, np.ndarray):
            full = np.full((n,) + value.shape[1:], -1 if value.dtype.kind == "i" else math.nan, dtype=value.dtype)
            full[keep] = value
            out[key] = full
    out["refused"] = dict(refused)
    return out


_NAMES: dict = {}


def _outcome_names():
    """The batch's status and kind codes as object arrays of their names (kind 0: None)."""
    if not _NAMES:
        import numpy as np

        from vorel import _batch

        _NAMES["status"] = np.array(_batch.statuses, dtype=object)
        _NAMES["kind"] = np.array([None] + list(_batch.kinds[1:]), dtype=object)
        _NAMES["failed"] = _batch.statuses.index("failed") + 1
    return _NAMES


def batch_columns(front, got, transport, extra=()):
    """The table's columns (name to array) of a batch's results, laid out as table_layout
    lays out rows: the point's own columns, the properties (then extra: the table's name
    and the batch's array of each column a problem adds), status, kind and message, then
    the mole fractions of the species some point holds (0 in a point with results but
    without the species, NaN in a failed point)."""
    import numpy as np

    names = _outcome_names()
    status = np.asarray(got["status"])
    refused = got.get("refused", {})
    if refused:
        status = status.copy()
        status[list(refused)] = names["failed"]
    failed = status == names["failed"]
    any_failed = bool(failed.any())
    columns = {}
    for name, given in front.items():
        own = {"o_f": "oxf", "p_bar": "p", "t_K": "t", "rho_kg_m3": "rho"}.get(name)
        if given is None:
            if name != "o_f":
                continue
            columns[name] = got["oxf"]
        elif own and name != "o_f":
            columns[name] = np.where(failed, given, got[own]) if any_failed else got[own]
        else:
            columns[name] = np.asarray(given, dtype=float)
    columns["frozen"] = np.zeros(len(status), dtype=bool)
    for name, key in (("p_bar", "p"), ("t_K", "t")):
        if name not in columns:
            columns[name] = got[key]
    for name, key in BATCH_PROPERTIES + (BATCH_TRANSPORT if transport else ()) + tuple(extra):
        if name not in columns:
            columns[name] = got[key]
    columns["status"] = names["status"][status - 1]
    kind = np.asarray(got["kind"])
    columns["kind"] = names["kind"][np.maximum(kind, 0) if refused else kind]
    message = np.asarray(got["message"])
    if got["messages"] or refused:
        texts = np.array([""] + list(got["messages"]), dtype=object)
        columns["message"] = texts[message + 1]
    else:
        columns["message"] = np.full(len(status), "", dtype=object)
    for i, text in refused.items():
        columns["kind"][i] = "error"
        columns["message"][i] = text
    x = got["x"]
    held = (x > 0).any(axis=0) if len(x) else np.zeros(x.shape[1], dtype=bool)
    by_name = {}
    for j, name in enumerate(got["species"]):
        if held[j]:
            by_name.setdefault(name, []).append(j)
    for name in sorted(by_name):
        js = by_name[name]
        columns["x_" + name] = x[:, js[0]] if len(js) == 1 else x[:, js].sum(axis=1)
    return columns


def table_layout(rows, first=(), status=STATUS):
    """The columns of a table of rows, and the rows filled out: the first columns, the
    other properties in the order the rows show them, the status columns, then the
    mole fractions, by name, of the species some row holds (0 in a row with results but
    without the species, NaN in a row without results)."""
    species = sorted({c for r in rows for c in r if c.startswith("x_")})
    properties = [c for c in dict.fromkeys(c for r in rows for c in r)
                  if c not in first and c not in status and not c.startswith("x_")]
    present = dict.fromkeys(species, 0.0)
    missing = dict.fromkeys(species, math.nan)
    filled = [{**(missing if r.get("status") == "failed" else present), **r} for r in rows]
    return list(first) + properties + list(status) + species, filled
