"""The problems of the engine as Python functions with keyword arguments in SI units.

Each call checks its arguments (ValueError naming the argument, before the engine runs),
builds the keyword input, runs it, and reads the results back into a Result. A call may
make several runs: the state blocks hold one report page of eight columns, so every run is
planned to fit one page (an assigned-state or detonation point per run; a rocket's chamber
pressure and mixture ratio with up to six exits per run; one shock pass per run), and its
columns are read right after it. Which column holds which point comes from the run's
outcome record, so a failed point is a row with the engine's message and no point is lost."""

from __future__ import annotations

import itertools
import math

from vorel import _runner, arguments, kinds, library, results
from vorel import reactants as _reactants
from vorel.arguments import Names, Values, choice, flag, number, one, values
from vorel.reactants import Reactants
from vorel.results import RR

__all__ = ["equilibrium", "equilibrium_points", "rocket", "detonation", "shock"]

KINDS = kinds.ASSIGNED
EQUILIBRIUM, ROCKET, DETONATION, SHOCK = (kinds.FUNCTIONS[name] for name in ("equilibrium", "rocket", "detonation",
                                                                              "shock"))


def _listed(label, xs):
    return f"{label}={','.join(number(x) for x in xs)}" if xs else ""


def _options(transport, trace=None):
    line = "output siunit"
    if flag("transport", transport):
        line += " transport"
    if trace is not None:
        value = one("trace", trace)
        if value >= 1:
            raise ValueError(f"trace is a mole fraction below 1 (got {trace!r})")
        line += f" trace={number(value)}"
    return [line]


def _species_datasets(only=None, omit=None, insert=None):
    lines = []
    for label, names in (("only", only), ("omit", omit), ("insert", insert)):
        if names:
            names = [names] if isinstance(names, str) else list(names)
            for n in names:
                if (not isinstance(n, str) or not n or len(n) > 15 or not n.isascii()
                        or any(c.isspace() or c in "=," for c in n)):
                    raise ValueError(f"{label}: species names of 1 to 15 ASCII characters without blanks, '=' "
                                     f"or ',' (got {n!r})")
                if not library.in_library(n):
                    raise ValueError(f"{label}: {library.not_in_library(n)}")
            # One dataset: a second dataset of the same kind would replace the first's list.
            for start in range(0, len(names), 6):
                lines.append((f"{label} " if start == 0 else " " * (len(label) + 1)) + " ".join(names[start:start + 6]))
    return lines


def _mixture(o_f, phi):
    """The prob dataset's mixture-ratio label and values (one run each), or [None]."""
    if o_f is not None and phi is not None:
        raise ValueError("o_f and phi: give one of them")
    if o_f is not None:
        return [("o/f", x) for x in values("o_f", o_f)]
    if phi is not None:
        return [("phi,eq.ratio", x) for x in values("phi", phi)]
    return [(None, None)]


# The arguments every problem function takes, said once and added to each docstring.
COMMON_ARGUMENTS = """

    reactants: a Reactant, a dict of its fields, or a list of them (see vorel.Reactant).
    transport: True adds the transport columns (viscosity, conductivity, Prandtl number,
    with equilibrium and with frozen reactions). only, omit: product species to consider
    alone, or to leave out (names of the library); trace: the mole fraction below which
    the engine drops a species (default about 1e-8).{insert}
    Raises ValueError naming the argument before the engine runs; a point the engine
    cannot compute is a row with status "failed" and the engine's message."""
INSERT_ARGUMENT = """
    insert: condensed species present from the first point (names of the library)."""


def _documented(insert):
    def add(func):
        if func.__doc__:  # None under python -OO
            func.__doc__ += COMMON_ARGUMENTS.format(insert=INSERT_ARGUMENT if insert else "")
        return func
    return add


def _ratio_name(o_f, phi):
    return "o_f" if o_f is not None else "phi" if phi is not None else None


def _ratio_text(ratio):
    label, x = ratio
    return f" {label}={number(x)}" if label else ""


def _station_fields(ratio, **fields):
    """A row's leading fields: o_f (None unless assigned), the given fields, then phi when
    the ratio is an equivalence ratio."""
    label, x = ratio
    row = {"o_f": x if label == "o/f" else None, **fields}
    if label and label != "o/f":
        row["phi"] = x
    return row


def _run_prob(prob, items, species, transport, trace, report=True):
    """Runs one prob dataset on the reactants with the species and output datasets (with
    the engine's report unless report is false)."""
    lines = _wrap(prob) + _reactants.dataset(items) + species + _options(transport, trace) + ["end"]
    return _runner.run(lines, report)


def _wrap(line, width=80):
    """A dataset line over several lines: the engine reads a line that begins with a blank
    as the continuation of the dataset above. A list longer than a line goes on after one
    of its commas (the engine cuts a line at 132 characters)."""
    lines = []
    for word in line.split():
        pieces = [word]
        while len(pieces[-1]) > width - 5 and "," in pieces[-1][:width - 5]:
            last = pieces.pop()
            cut = last.rindex(",", 0, width - 5) + 1
            pieces += [last[:cut], last[cut:]]
        for piece in pieces:
            if lines and len(lines[-1]) + 1 + len(piece) <= width and not lines[-1].endswith(","):
                lines[-1] += " " + piece
            elif lines and lines[-1].endswith(",") and len(lines[-1]) + len(piece) <= width:
                lines[-1] += piece
            else:
                lines.append(("     " if lines else "") + piece)
    return lines


def _points(record):
    return [p for c in record["cases"][:1] for p in c["points"]]


def _find(points, station, index=0):
    """The point the engine computed last for an assigned station (a station recomputed,
    as the finite-area iteration does, keeps its last result), or None."""
    for n in range(len(points) - 1, -1, -1):
        p = points[n]
        if p["station"] == station and p["index"] == index:
            return n
    return None


def _overwritten(points, n):
    """A later point took over the column of point n: its results are gone."""
    column = points[n]["column"]
    return any(q["column"] == column and q["status"] != "failed" for q in points[n + 1:])


def _tie(record, stations):
    """Each station tied to the point the engine recorded for it (kind and 1-based index in
    its list): (the point whose column holds its results, or None; its status, kind and
    message). A point the engine dropped gives its message; a station it never reached,
    why not."""
    points = _points(record)
    ties = []
    for station in stations:
        n = _find(points, station["_station"], station.get("_index", 0))
        if n is None or points[n]["status"] == "failed" or _overwritten(points, n):
            ties.append((None, _missing(record, points, n, station)))
        else:
            ties.append((points[n], results.outcome_fields(points[n])))
    return ties


def _read(run, stations, transport, extra=None, species=results.composition):
    """Rows for the stations of one run, each tied to its point (see _tie): a converged or
    stopped point is read from its column; any other station is a row that says why."""
    rows = []
    for station, (point, fields) in zip(stations, _tie(run.record, stations)):
        row = {k: v for k, v in station.items() if not k.startswith("_")}
        row.update(fields)
        if point is None:
            rows.append(row)
            continue
        k = point["column"]
        row["frozen"] = point["frozen"]
        if row.get("o_f") is None:
            row["o_f"] = point["oxf"]
        row.update(results.point_properties(run.blocks, k, transport))
        if extra:
            row.update(extra(run.blocks, k, station))
        row.update(species(run.blocks, k))
        rows.append(row)
    return rows


def _missing(record, points, n, station):
    """The failed row of a station without results: the engine's message of its point,
    of the point it depends on (a reflected shock's incident one), or of the case."""
    if n is not None and points[n]["status"] == "failed":
        return results.outcome_fields(points[n])
    if n is not None:
        return results.failed_row("failed", "not_reached", "its column was taken by a later point")
    depends = station.get("_after")
    if depends:
        m = _find(points, *depends)
        if m is not None and points[m]["status"] == "failed":
            return results.outcome_fields(points[m])
    kind, text = results.case_message(record)
    if points and kind is None:
        kind, text = "not_reached", "never reached: the case ended at an earlier failed point"
    return results.failed_row("failed", kind, text)


def _product(*lists):
    """The points of the product of the lists as one float array per list, the first list
    outermost."""
    import numpy as np

    axes = [np.asarray(values, dtype=float) for values in lists]
    return [a.ravel() for a in np.meshgrid(*axes, indexing="ij")]


def _assigned_case(reactants, problem, p, rho, o_f, phi, only, omit, insert, transport, trace):
    """The checked settings of an assigned-state problem that hold for all its points."""
    problem = choice("problem", problem, KINDS)
    items = _reactants.check(reactants, _ratio_name(o_f, phi))
    if o_f is not None and phi is not None:
        raise ValueError("o_f and phi: give one of them")
    by_volume = kinds.KINDS[problem].by_volume
    if by_volume and p is not None:
        raise ValueError(f"p: a {problem} problem is assigned by density rho, not pressure")
    if not by_volume and rho is not None:
        raise ValueError(f"rho: a {problem} problem is assigned by pressure p, not density")
    _options(transport, trace)  # checks trace
    return {"problem": problem, "items": items, "species": _species_datasets(only, omit, insert),
            "transport": flag("transport", transport), "trace": trace, "by_volume": by_volume}


def _assigned_label(case, h, u, s):
    """The name and keyword of the assigned enthalpy, energy or entropy of the case's
    problem, or (None, None); ValueError for one the problem does not take."""
    problem = case["problem"]
    if s is not None and problem not in ("sp", "sv"):
        raise ValueError(f"s: only sp and sv problems assign an entropy")
    for name, value, takes in (("h", h, ("hp",)), ("u", u, ("uv",))):
        if value is not None and problem not in takes:
            raise ValueError(f"{name}: only {takes[0]} problems take an assigned {name}")
    if problem in ("sp", "sv"):
        if s is None:
            raise ValueError("s is missing")
        return "s", "s/r"
    if problem == "hp" and h is not None:
        return "h", "h/r"
    if problem == "uv" and u is not None:
        return "u", "u/r"
    return None, None


@_documented(insert=True)
def equilibrium(reactants: Reactants, problem: str = "tp", *, p: Values = None, rho: Values = None,
                t: Values = None, o_f: Values = None, phi: Values = None, h: Values = None,
                u: Values = None, s: Values = None, transport: bool = False, only: Names = None,
                omit: Names = None, insert: Names = None, trace: float | None = None,
                report: bool = False, recover: bool = False) -> results.Result:
    """Chemical equilibrium of the products of reactants at an assigned state.

    problem: "tp", "hp", "sp" (pressure p in bar) or "tv", "uv", "sv" (density rho in
    kg/m^3); t in K (assigned for tp/tv, else the first estimate); for hp/uv the
    enthalpy/energy is the reactants' unless h or u (kJ/kg) is given; sp/sv need s in
    kJ/(kg K). o_f (oxidant/fuel mass ratios) or phi (equivalence ratios), else the
    reactants' own amounts. Lists (of any length) give one row per combination (ratio,
    then pressure or density, then temperature). The points are solved in one engine
    call, each from the point before; report=True runs each point as keyword input of its
    own instead and keeps the engine's report (Result.report). recover=True solves the
    points that failed with the iteration limit, a singular matrix or the low-temperature
    message again with condensed species inserted, as the vorel command does (column
    "inserted", Result.recoveries; see vorel.recovery). For states that are no grid, see
    equilibrium_points."""
    recover = flag("recover", recover)
    case = _assigned_case(reactants, problem, p, rho, o_f, phi, only, omit, insert, transport, trace)
    problem = case["problem"]
    state_name = "rho" if case["by_volume"] else "p"
    states = values(state_name, rho if case["by_volume"] else p)
    temperatures = values("t", t, allow_none=problem[0] != "t")
    if problem[0] != "t" and len(temperatures) > 1:
        raise ValueError(f"t: a {problem} problem takes one temperature, the first estimate")
    name, _ = _assigned_label(case, h, u, s)
    given = {"h": h, "u": u, "s": s}.get(name)
    if name == "s":
        s_values = values("s", s, positive=False)
        if len(s_values) != 1:
            raise ValueError("s: one assigned entropy")
        assigned = s_values[0]
    elif name:
        assigned = one(name, given, signed=True)
    else:
        assigned = None
    ratios = _mixture(o_f, phi)
    if not flag("report", report):
        import numpy as np

        label = ratios[0][0]
        ratio_of, state_of, t_of = _product([x if label else math.nan for _, x in ratios], states,
                                            temperatures or [math.nan])
        points = {state_name: state_of, "t": t_of if temperatures else None}
        if label:
            points["o_f" if label == "o/f" else "phi"] = ratio_of
        if name:
            points[name] = np.full(len(state_of), assigned)
        front, got = _solve_points(case, points)
        result = results.Result.from_batch(front, got, case["transport"], EQUILIBRIUM.keys)
        return _recovered(result, reactants, problem, name, given, only, omit, insert, transport, trace) \
            if recover else result
    keywords = []
    if name:
        keywords.append(f"{name}/r={number(assigned * 1000.0 / RR)}")
    state_label = "rho,kg/m**3" if case["by_volume"] else "p,bar"
    state_column = "rho_kg_m3" if case["by_volume"] else "p_bar"
    rows, reports = [], []
    for ratio, state in itertools.product(ratios, states):
        for temperature in temperatures or [None]:
            prob = f"prob {problem} {state_label}={number(state)}" + _ratio_text(ratio)
            if temperature is not None:
                prob += f" t,k={number(temperature)}"
            if keywords:
                prob += " " + " ".join(keywords)
            run = _run_prob(prob, case["items"], case["species"], case["transport"], trace)
            station = _station_fields(ratio)
            station.update({state_column: state})
            station.update(t_K=temperature, _station="point")
            rows += _read(run, [station], case["transport"])
            reports.append(run.report)
    result = results.Result(rows, reports, EQUILIBRIUM.keys)
    return _recovered(result, reactants, problem, name, given, only, omit, insert, transport, trace) \
        if recover else result


def _recovered(result, reactants, problem, name, given, only, omit, insert, transport, trace):
    """The result with its recoverable failed points solved again with condensed species
    inserted (vorel.recovery.recover_rows), each try as equilibrium_points of those rows;
    the engine's state is still that of the call that made the result."""
    from vorel import recovery

    table = result.table
    by_volume = kinds.KINDS[problem].by_volume
    state_column = "rho_kg_m3" if by_volume else "p_bar"

    def retry(rows, names):
        part = table.iloc[rows]
        states = {"rho" if by_volume else "p": list(part[state_column])}
        temperatures = list(part["t_K"])
        if not all(math.isnan(x) for x in temperatures):
            states["t"] = temperatures
        for column in ("o_f", "phi"):
            if column in part.columns and not part[column].isna().all():
                states[column] = list(part[column])
                break
        if name:
            states[name] = given
        inserts = [insert] if isinstance(insert, str) else list(insert or [])
        return equilibrium_points(reactants, problem, **states, transport=transport, only=only, omit=omit,
                                  insert=inserts + [n for n in names if n not in inserts], trace=trace).table

    table, accounts = recovery.recover_rows(table, retry, kinds.KINDS[problem].assigned_t, _runner.LIBRARY_TEXT)
    out = results.Result.from_columns({c: table[c].to_numpy() for c in table.columns}, result.keys, result.report)
    out.recoveries = accounts
    return out


@_documented(insert=True)
def equilibrium_points(reactants: Reactants, problem: str = "tp", *, p: Values = None, rho: Values = None,
                       t: Values = None, o_f: Values = None, phi: Values = None, h: Values = None,
                       u: Values = None, s: Values = None, transport: bool = False, only: Names = None,
                       omit: Names = None, insert: Names = None,
                       trace: float | None = None) -> results.Result:
    """equilibrium() at given states rather than a grid: each of p, rho, t, o_f, phi, h,
    u and s is one number for every point or an array of one value per point (the arrays
    of equal length), so point i is (o_f[i], p[i], t[i], ...). The points are solved in one
    engine call, each from the point before. A point with a value that equilibrium()
    would refuse is a failed row of kind "error" with the reason; the others are solved."""
    case = _assigned_case(reactants, problem, p, rho, o_f, phi, only, omit, insert, transport, trace)
    given = {"p": p, "rho": rho, "t": t, "o_f": o_f, "phi": phi, "h": h, "u": u, "s": s}
    lengths = {len(v) for v in given.values() if v is not None and not arguments.is_number(v)
               and hasattr(v, "__len__") and not isinstance(v, (str, bytes))}
    if len(lengths) > 1:
        raise ValueError(f"the arrays of the points differ in length ({', '.join(map(str, sorted(lengths)))})")
    n = lengths.pop() if lengths else 1
    name, _ = _assigned_label(case, h, u, s)
    state_name = "rho" if case["by_volume"] else "p"
    if given[state_name] is None:
        raise ValueError(f"{state_name} is missing")
    if case["problem"][0] == "t" and t is None:
        raise ValueError("t is missing")
    points: dict = {}
    refused: dict = {}
    checks: dict = {state_name: {}, "t": {}, "o_f": {}, "phi": {}}
    if name:
        checks[name] = {"positive": False} if name == "s" else {"signed": True}
    for key, how in checks.items():
        array, bad = arguments.point_values(key, given[key], n, **how)
        points[key] = array
        for i, message in bad.items():
            refused.setdefault(i, message)
    front, got = _solve_points(case, points, refused)
    return results.Result.from_batch(front, got, case["transport"], EQUILIBRIUM.keys)


def _solve_points(case, points, refused=None):
    """The points (arrays of one value each, None for a value not given) in one engine
    call, the case read once from the first point's keywords; the refused points (index
    to message) are failed rows of kind "error". Returns the table's front columns and
    what the batch returned."""
    import numpy as np

    problem = case["problem"]
    state_name = "rho" if case["by_volume"] else "p"
    n = len(points[state_name])
    refused = refused or {}
    keep = np.ones(n, dtype=bool)
    keep[list(refused)] = False
    take = (lambda a: a) if keep.all() else (lambda a: None if a is None else a[keep])
    state, t, oxf, phi = (take(points.get(k)) for k in (state_name, "t", "o_f", "phi"))
    name = next((k for k in ("h", "u", "s") if points.get(k) is not None), None)
    assigned = take(points[name]) * 1000.0 / RR if name else None
    got = None
    if len(state):
        prob = f"prob {problem} {'rho,kg/m**3' if case['by_volume'] else 'p,bar'}={number(state[0])}"
        if oxf is not None:
            prob += f" o/f={number(oxf[0])}"
        elif phi is not None:
            prob += f" phi,eq.ratio={number(phi[0])}"
        if t is not None and not math.isnan(t[0]):
            prob += f" t,k={number(t[0])}"
        if name:
            prob += f" {name}/r={number(assigned[0])}"
        lines = (_wrap(prob) + _reactants.dataset(case["items"]) + case["species"]
                 + _options(case["transport"], case["trace"]) + ["end"])
        got = _runner.batch_assigned(lines, state, oxf=oxf, phi=phi, t=t if problem[0] == "t" else None,
                                     assigned=assigned)
        if got is None:
            from vorel._runner import outcome

            got = results.failed_batch(len(state), *results.case_message(outcome()))
    if got is None:  # no point to solve: every one was refused
        got = results.failed_batch(0, None, "")
    if refused:
        got = results.with_refused(got, keep, refused)
    front = {"o_f": points.get("o_f")}
    if points.get("phi") is not None:
        front["phi"] = points["phi"]
    front["rho_kg_m3" if case["by_volume"] else "p_bar"] = points[state_name]
    front["t_K"] = points["t"] if points.get("t") is not None else np.full(n, math.nan)
    return front, got


# A chamber (or injector face) has no flow: no area ratio, Mach number or impulse.
AT_REST = ("chamber", "injector")


# A rocket's own columns of one station, from the members of the rockt block (c* is the
# chamber's; cf, the thrust coefficient, is isp/c*); those of the flow are NaN at rest.
ROCKET_MEMBERS = {"pinf_p": "app", "ae_at": "aeat", "mach": "vmoc", "son_m_s": "sonvel", "isp_m_s": "spim",
                  "ivac_m_s": "vaci"}
OF_THE_FLOW = ("ae_at", "mach", "isp_m_s", "ivac_m_s", "cf")


def _rocket_extra(blocks, k, station):
    r = blocks["rockt"]
    i = k - 1
    cstar = float(r["cstr"])
    row = {name: r[member][i] for name, member in ROCKET_MEMBERS.items()}
    row.update(cstar_m_s=cstar, cf=r["spim"][i] / cstar if cstar > 0 else math.nan)
    if station["station"] in AT_REST:
        row.update(dict.fromkeys(OF_THE_FLOW, math.nan))
    return {name: row[name] for name in ROCKET.own}


def _given(ratios):
    """An empty list of ratios is no list (the defaults are empty tuples)."""
    return None if ratios is None or len(arguments.listed(ratios)) == 0 else ratios


@_documented(insert=True)
def rocket(reactants: Reactants, *, pc: Values = None, o_f: Values = None, phi: Values = None,
           pi_p: Values = (), sub: Values = (), sup: Values = (), pe: Values = (), frozen: bool = False,
           nfz: int = 1, acat: float | None = None, ma: float | None = None, transport: bool = False,
           t_estimate: float | None = None, only: Names = None, omit: Names = None, insert: Names = None,
           trace: float | None = None, report: bool = False, recover: bool = False) -> results.Result:
    """Theoretical rocket performance, one table row per station.

    pc: chamber pressures (bar); o_f or phi: mixture ratios; pi_p: chamber-to-exit pressure
    ratios Pinf/P; sub, sup: subsonic and supersonic area ratios A/At; pe: exit pressures
    (bar), the exits of optimum expansion for those ambient pressures (labelled
    "pe=..."; the pressure ratio Pc/pe of each chamber pressure). Equilibrium expansion
    unless frozen=True (composition frozen at station nfz: 1 the chamber, 2 the throat).
    A finite-area combustor with acat (contraction ratio Ac/At) or ma (mass flow per
    combustor area, kg/(s m^2)); else the combustor is of infinite area. t_estimate: the
    chamber temperature (K) the iteration starts from. report=True keeps the engine's
    report (Result.report). recover=True solves each chamber whose stations failed with
    the iteration limit, a singular matrix or the low-temperature message again with
    condensed species inserted, as the vorel command does (column "inserted",
    Result.recoveries; see vorel.recovery)."""
    if flag("recover", recover):
        given = dict(pc=pc, o_f=o_f, phi=phi, pi_p=pi_p, sub=sub, sup=sup, pe=pe, frozen=frozen, nfz=nfz, acat=acat,
                     ma=ma, transport=transport, t_estimate=t_estimate, only=only, omit=omit, insert=insert,
                     trace=trace, report=report)
        return _recovered_rockets(rocket(reactants, **given), reactants, given)
    items = _reactants.check(reactants, _ratio_name(o_f, phi))
    chambers = values("pc", pc)
    pressures = values("pe", _given(pe), allow_none=True, limit=_runner.capacity("pressure_ratios"), above=0) or []
    if pressures:
        given = dict(o_f=o_f, phi=phi, pi_p=pi_p, sub=sub, sup=sup, frozen=frozen, nfz=nfz, acat=acat, ma=ma,
                     transport=transport, t_estimate=t_estimate, only=only, omit=omit, insert=insert, trace=trace,
                     report=report)
        return _at_exit_pressures(reactants, chambers, pressures, given)
    exits = ([("pi/p", x) for x in values("pi_p", _given(pi_p), allow_none=True, limit=_runner.capacity("pressure_ratios"), above=1)]
             + [("sub", x) for x in values("sub", _given(sub), allow_none=True, limit=_runner.capacity("subsonic_ratios"), above=1)]
             + [("sup", x) for x in values("sup", _given(sup), allow_none=True, limit=_runner.capacity("supersonic_ratios"), above=1)])
    frozen = flag("frozen", frozen)
    report = flag("report", report)
    if isinstance(nfz, bool) or not isinstance(nfz, int) or nfz < 1:
        raise ValueError("nfz must be a station number from 1 (the chamber)")
    if acat is not None and ma is not None:
        raise ValueError("acat and ma: a finite-area combustor takes one of them")
    fac = ""
    if acat is not None:
        fac = f" fac ac/at={number(values('acat', acat, above=1)[0])}"
    elif ma is not None:
        fac = f" fac ma={number(one('ma', ma))}"
    if fac and frozen:
        raise ValueError("frozen: a finite-area combustor runs in equilibrium")
    if t_estimate is not None:
        fac += f" tces={number(one('t_estimate', t_estimate))}"
    mode = f"frozen nfz={nfz}" if frozen else "equilibrium"
    heads = ["injector", "comb_end", "throat"] if fac else ["chamber", "throat"]
    per_run = _runner.capacity("points") - len(heads)
    if frozen:
        _check_freezing(nfz, len(heads) + len(exits), exits)
    ratios = _mixture(o_f, phi)
    species = _species_datasets(only, omit, insert)
    transport = flag("transport", transport)
    chunks = [exits[i:i + per_run] for i in range(0, len(exits), per_run)] or [[]]
    if not report:
        columns = _rocket_batch(items, species, transport, trace, mode, fac, heads, chunks, ratios, chambers)
        columns, notes = _with_density(columns, items)
        return results.Result.from_columns(columns, ROCKET.keys, notes=notes)
    rows, reports = [], []
    for ratio, chamber in itertools.product(ratios, chambers):
        for n, chunk in enumerate(chunks):
            run = _run_prob(_rocket_prob(mode, chamber, ratio, fac, chunk), items, species, transport, trace, report)
            got = _read(run, _rocket_stations(ratio, chamber, heads, chunk), transport, _rocket_extra)
            rows += got if n == 0 else got[len(heads):]  # later runs repeat the chamber and throat
            reports.append(run.report)
    table = results.Result(rows, reports, ROCKET.keys).table
    columns, notes = _with_density({c: table[c].to_numpy() for c in table.columns}, items)
    return results.Result.from_columns(columns, ROCKET.keys, "\n".join(reports), notes=notes)


def _recovered_rockets(result, reactants, given):
    """The rocket result with each chamber whose stations failed with a recoverable kind
    solved again, all its stations together, with condensed species inserted
    (vorel.recovery.recover_rows); the engine's state is still that of the call that made
    the result."""
    from vorel import recovery

    table = result.table
    if not len(table) or "station" not in table.columns:
        return result
    chamber_of = (table["station"] == table["station"].iloc[0]).cumsum().to_numpy()
    groups = [list(map(int, (chamber_of == c).nonzero()[0])) for c in dict.fromkeys(chamber_of)]
    ratio = "phi" if given["phi"] is not None else "o_f" if given["o_f"] is not None else None
    inserts = [given["insert"]] if isinstance(given["insert"], str) else list(given["insert"] or [])

    def retry(rows, names):
        import pandas as pd

        parts, start = [], 0
        while start < len(rows):
            group = next(g for g in groups if g[0] == rows[start])
            first = table.iloc[group[0]]
            point = dict(given, pc=float(first["pc_bar"]), insert=inserts + [n for n in names if n not in inserts])
            if ratio:
                point.update({"o_f": None, "phi": None, ratio: float(first[ratio])})
            got = rocket(reactants, **point).table
            if len(got) != len(group):  # not the same stations: the chamber stays as it was
                got = table.iloc[group]
            parts.append(got)
            start += len(group)
        return pd.concat(parts, ignore_index=True)

    table, accounts = recovery.recover_rows(table, retry, False, _runner.LIBRARY_TEXT, groups=groups)
    out = results.Result.from_columns({c: table[c].to_numpy() for c in table.columns}, result.keys, result.report,
                                      notes=result.notes)
    out.recoveries = accounts
    return out


def _with_density(columns, items):
    """The rocket table's columns with the propellant's bulk density at each row's O/F (of
    the reactants in the amounts given when there is none: a monopropellant) and the
    density impulses Isp x rho and Ivac x rho, after cf, and the notes: NaN, with a note,
    where a reactant has no density in the library's ingredients."""
    import numpy as np

    if "isp_m_s" not in columns:  # no station has results (the case failed): no columns to add
        return columns, []
    missing = [r.name for r in items if math.isnan(library.density(r.name))]
    oxf = np.asarray(columns["o_f"], dtype=float)
    notes = []
    if missing:
        rho = np.full(len(oxf), math.nan)
        notes.append(f"no density for {', '.join(missing)}: the bulk density and density impulses are NaN")
    elif any(r.role == "name" for r in items) or not np.isfinite(oxf).any():
        rho = np.full(len(oxf), _reactants.bulk_density(items))  # the reactants in the amounts given
    else:
        by_ratio = {x: _reactants.bulk_density(items, x) for x in set(oxf[np.isfinite(oxf)].tolist())}
        rho = np.array([by_ratio.get(x, math.nan) for x in oxf.tolist()])
    out = {}
    for name, values in columns.items():
        out[name] = values
        if name == "cf":
            out["rho_bulk_kg_m3"] = rho
            out["isp_rho_kg_m2s"] = np.asarray(columns["isp_m_s"], dtype=float) * rho
            out["ivac_rho_kg_m2s"] = np.asarray(columns["ivac_m_s"], dtype=float) * rho
    return out, notes


def _at_exit_pressures(reactants, chambers, pressures, given):
    """A rocket whose exits include exit pressures: one run per chamber pressure, the
    exit pressure pe an exit of pressure ratio Pc/pe, its rows labelled "pe=..."; the rows
    in the order of the other runs (mixture ratio, then chamber pressure)."""
    import pandas as pd

    ratios = list(arguments.listed(_given(given["pi_p"]) or []))
    groups, reports = [], []
    for chamber in chambers:
        low = [x for x in pressures if not chamber / x > 1.0]
        if low:
            raise ValueError(f"pe: an exit pressure must lie below the chamber pressure, {number(chamber)} bar "
                             f"(got {number(low[0])})")
        got = rocket(reactants, pc=chamber, **dict(given, pi_p=ratios + [chamber / x for x in pressures]))
        table = got.table.copy()
        # One group of rows per mixture ratio, from its first station on; its
        # pressure-ratio exits come in the order given, the user's pi_p first.
        group = (table["station"] == table["station"].iloc[0]).cumsum()
        by_ratio = table["exit"].fillna("").str.startswith("pi/p=")
        ordinal = by_ratio.astype(int).groupby(group).cumsum()
        named = by_ratio & (ordinal > len(ratios))
        table.loc[named, "exit"] = [f"pe={pressures[k - len(ratios) - 1]:g}" for k in ordinal[named]]
        groups.append([rows for _, rows in table.groupby(group, sort=True)])
        reports.append(got.report)
    table = pd.concat([g[r] for r in range(len(groups[0])) for g in groups], ignore_index=True)
    columns = {c: table[c].to_numpy() for c in table.columns}
    return results.Result.from_columns(columns, ROCKET.keys, "\n".join(r for r in reports if r))


def _rocket_prob(mode, chamber, ratio, fac, chunk):
    """The prob dataset of one chamber condition with one page of exits."""
    prob = f"prob rocket {mode} p,bar={number(chamber)}" + _ratio_text(ratio) + fac
    for label in ("pi/p", "sub", "sup"):
        prob += " " + _listed(label, [x for lab, x in chunk if lab == label])
    return prob


def _rocket_stations(ratio, chamber, heads, chunk):
    """The stations of one page, in the engine's order: the heads, then the exits by
    pressure ratio, subsonic and supersonic area ratio, each with its 1-based index."""
    order = ([e for e in chunk if e[0] == "pi/p"] + [e for e in chunk if e[0] == "sub"]
             + [e for e in chunk if e[0] == "sup"])
    base = _station_fields(ratio, pc_bar=chamber)
    stations = [dict(base, station=h, exit=None, _station=h) for h in heads]
    counts = dict.fromkeys(("pi/p", "sub", "sup"), 0)
    for label, x in order:
        counts[label] += 1
        stations.append(dict(base, station="exit", exit=f"{label}={x:g}", _station=label, _index=counts[label]))
    return stations


# The members of a page as the batch returns them, by block.
PAGE_MEMBERS = {"prtout": results.PRTOUT_MEMBERS, "rockt": ("app", "aeat", "spim", "vaci", "vmoc", "sonvel"),
                "trpts": results.TRPTS_MEMBERS}


class _Page:
    """One state's page of a page batch (a shock's), read as _read reads a keyword run."""

    def __init__(self, blocks, record):
        self.blocks, self.record = blocks, record


def _rocket_batch(items, species, transport, trace, mode, fac, heads, chunks, ratios, chambers):
    """The table of rocket() as columns: every chamber condition of one page of exits in
    one engine call; each station's row tied to the point the engine recorded for it, as
    _read ties a keyword run's."""
    import numpy as np

    from vorel import _batch

    pairs = list(itertools.product(ratios, chambers))
    label = ratios[0][0]
    ratio_of = np.array([x if label else math.nan for (_, x), _ in pairs], dtype=float)
    pc_of = np.array([pc for _, pc in pairs], dtype=float)
    by_oxf = label == "o/f"
    pieces, pages = [], {}
    for n, chunk in enumerate(chunks):
        lines = (_wrap(_rocket_prob(mode, pc_of[0], pairs[0][0], fac, chunk)) + _reactants.dataset(items) + species
                 + _options(transport, trace) + ["end"])
        got = _runner.batch("rocket", lines, pc_of, oxf=ratio_of if by_oxf else None,
                            phi=ratio_of if label and not by_oxf else None)
        pages[n] = got
        stations = _rocket_stations((None, None), 0.0, heads, chunk)
        resolved = _page_stations(got, len(pairs), stations, _case_record() if got is None else None)
        first = 0 if n == 0 else len(heads)  # later pages repeat the chamber and throat
        resolved = {name: values[:, first:] for name, values in resolved.items()}
        station_no = np.arange(first, len(stations))
        resolved.update(chamber=np.repeat(np.arange(len(pairs)), len(station_no)).reshape(len(pairs), -1),
                        page=np.full((len(pairs), len(station_no)), n),
                        number=np.tile(station_no, (len(pairs), 1)),
                        station=np.tile(np.array([st["station"] for st in stations[first:]], dtype=object),
                                        (len(pairs), 1)),
                        exit=np.tile(np.array([st["exit"] for st in stations[first:]], dtype=object), (len(pairs), 1)))
        pieces.append({name: values.ravel() for name, values in resolved.items()})
    rows = {name: np.concatenate([piece[name] for piece in pieces]) for name in pieces[0]}
    order = np.lexsort((rows["number"], rows["page"], rows["chamber"]))
    return _rocket_columns({name: values[order] for name, values in rows.items()}, pages, pairs, label, transport)


# How a station is given, as arrays of every chamber and station of a page: the column
# of its results (0 for none), status, kind, message, frozen and the point's ratio.
HOW = ("column", "status", "kind", "message", "frozen", "oxf")


def _page_stations(got, chambers, stations, record):
    """_resolve_stations for every chamber of a page, as arrays (chamber, station) named
    by HOW. A chamber whose stations each tie to a point the engine kept (found, not
    failed, its column not taken over by a later point), the common case, is read straight
    from the page's point arrays; the others from their records (_tie says why)."""
    import numpy as np

    from vorel import _batch

    shape = (chambers, len(stations))
    out = {name: np.empty(shape, dtype=object) for name in HOW}
    kept = _kept_points(got, chambers, stations, _batch) if got is not None else np.full(shape, -1)
    whole = (kept >= 0).all(axis=1)
    if whole.any():
        pts = got["points"]
        n = kept[whole]
        status = pts["status"][n]
        converged = status == _batch.statuses.index("converged") + 1
        kinds = np.array([None] + list(_batch.kinds[1:]), dtype=object)
        texts = np.array([""] + list(got["messages"]), dtype=object)
        out["column"][whole] = pts["column"][n]
        out["status"][whole] = np.array(_batch.statuses, dtype=object)[status - 1]
        out["kind"][whole] = np.where(converged, None, kinds[pts["kind"][n]])
        out["message"][whole] = np.where(converged, "", texts[np.maximum(pts["message"][n], -1) + 1])
        out["frozen"][whole] = pts["frozen"][n].astype(bool)
        out["oxf"][whole] = pts["oxf"][n].astype(float)
    for i in np.flatnonzero(~whole):
        for s, how in enumerate(_resolve_stations(got, int(i), stations, record, _batch)):
            for name, value in zip(HOW, how):
                out[name][i, s] = value
    return out


def _kept_points(got, chambers, stations, names):
    """For each chamber and station, the page's point that holds its results: the last
    point of that station, when it did not fail and no later point that did not fail took
    over its column; -1 where there is none."""
    import numpy as np

    pts = got["points"]
    chamber, station, index, column, status = (np.asarray(pts[m], dtype=np.int64)
                                               for m in ("chamber", "station", "index", "column", "status"))
    code = {name: c for c, name in enumerate(names.stations)}
    unknown = len(names.stations)  # no point is of this station
    want_station = np.array([code.get(st["_station"], unknown) for st in stations], dtype=np.int64)
    want_index = np.array([st.get("_index", 0) for st in stations], dtype=np.int64)
    shape = (chambers, len(stations))
    if not len(chamber):
        return np.full(shape, -1)
    stride = int(max(index.max(initial=0), want_index.max(initial=0))) + 1
    kinds = unknown + 1

    def last_of(keys, points):
        """The last of the points with each key: sorted keys, and the point of each."""
        keys, points = keys[::-1], points[::-1]
        unique, first = np.unique(keys, return_index=True)
        return unique, points[first]

    def lookup(unique, values, keys):
        if not len(unique):
            return np.full(keys.shape, -1)
        at = np.minimum(np.searchsorted(unique, keys), len(unique) - 1)
        return np.where(unique[at] == keys, values[at], -1)

    everything = np.arange(len(chamber))
    unique, last = last_of((chamber * kinds + station) * stride + index, everything)
    wanted = (np.arange(chambers)[:, None] * kinds + want_station[None, :]) * stride + want_index[None, :]
    n = lookup(unique, last, wanted)
    held = status != names.statuses.index("failed") + 1
    width = int(column.max(initial=0)) + 1
    holders, holder = last_of(chamber[held] * width + column[held], everything[held])
    at = np.maximum(n, 0)
    kept = (n >= 0) & held[at] & (lookup(holders, holder, chamber[at] * width + column[at]) == n)
    return np.where(kept, n, -1)


def _resolve_stations(got, i, stations, record, names):
    """How chamber i's page gives each station (see _tie): (column, status, kind, message,
    frozen, oxf), column 0 for a station without results."""
    if got is not None:
        record = _chamber_record(got, i, names)
    out = []
    for point, fields in _tie(record, stations):
        if point is None:
            out.append((0, fields["status"], fields["kind"], fields["message"], None, math.nan))
        else:
            out.append((point["column"], fields["status"], fields["kind"], fields["message"], point["frozen"],
                        point["oxf"]))
    return out


def _chamber_record(got, i, names):
    """Chamber i's outcome record of a page batch, as a keyword run's record."""
    start, end = _chamber_bounds(got, i)
    pts = got["points"]
    messages = got["messages"]
    kinds = [None] + list(names.kinds[1:])

    def _listed(kind, m):
        return [{"kind": kinds[kind], "text": messages[m]}] if m >= 0 else []

    points = [{"station": names.stations[pts["station"][p]], "index": int(pts["index"][p]),
               "column": int(pts["column"][p]), "status": names.statuses[pts["status"][p] - 1],
               "kind": kinds[pts["kind"][p]], "messages": _listed(int(pts["kind"][p]), int(pts["message"][p])),
               "frozen": bool(pts["frozen"][p]), "oxf": float(pts["oxf"][p])} for p in range(start, end)]
    case = {"points": points, "messages": _listed(int(got["case_kind"][i]), int(got["case_message"][i]))}
    return {"cases": [case], "fatal": []}


def _chamber_bounds(got, i):
    import numpy as np

    chamber = got["points"]["chamber"]
    return int(np.searchsorted(chamber, i)), int(np.searchsorted(chamber, i + 1))


def _rocket_columns(rows, pages, pairs, label, transport):
    """The columns of a rocket table from its resolved rows (arrays: chamber, page and the
    station's name, exit and HOW), laid out as table_layout lays out the rows of keyword
    runs; pages: each page's batch results."""
    import numpy as np

    count = len(rows["chamber"])
    k_of = rows["column"].astype(int) - 1
    solved = k_of >= 0
    i_of = rows["chamber"]
    pair_ratio = np.array([x if label else math.nan for (_, x), _ in pairs], dtype=float)
    columns = {}
    columns["o_f"] = pair_ratio[i_of] if label == "o/f" else np.where(solved, rows["oxf"].astype(float), math.nan)
    columns["pc_bar"] = np.array([pc for _, pc in pairs], dtype=float)[i_of]
    if label and label != "o/f":
        columns["phi"] = pair_ratio[i_of]
    station_names = rows["station"]
    columns["station"] = station_names
    columns["exit"] = rows["exit"]
    status, kind, message = rows["status"], rows["kind"], rows["message"]
    if solved.any():
        frozen = rows["frozen"].copy()
        frozen[~solved] = math.nan
        columns["frozen"] = frozen
        chunk_of = rows["page"]
        # each page's solved rows, and the chamber and column of each in the page's arrays
        taken = {}
        for n, got in pages.items():
            sel = np.flatnonzero(solved & (chunk_of == n))
            if got is not None and len(sel):
                taken[n] = (sel, i_of[sel], k_of[sel])
        pages = {n: pages[n] for n in taken}

        def gathered(block_members):
            out = {m: np.full(count, math.nan) for m in block_members}
            for n, got in pages.items():
                sel, i, k = taken[n]
                for m in block_members:
                    out[m][sel] = got[m][i, k]
            return out

        state = results.state_columns(gathered(results.PRTOUT_MEMBERS),
                                      gathered(results.TRPTS_MEMBERS) if transport else None)
        columns.update({name: np.where(solved, values, math.nan) for name, values in state.items()})
        rk = gathered(tuple(ROCKET_MEMBERS.values()))
        own = {name: rk[member] for name, member in ROCKET_MEMBERS.items()}
        own["cstar_m_s"] = np.full(count, math.nan)
        for n, got in pages.items():
            sel, i, _ = taken[n]
            own["cstar_m_s"][sel] = got["cstr"][i]
        with np.errstate(divide="ignore", invalid="ignore"):
            own["cf"] = np.where(own["cstar_m_s"] > 0, own["isp_m_s"] / own["cstar_m_s"], math.nan)
        at_rest = np.isin(station_names, AT_REST)
        for name in OF_THE_FLOW:
            own[name] = np.where(at_rest, math.nan, own[name])
        columns.update({name: own[name] for name in ROCKET.own})
    columns["status"], columns["kind"], columns["message"] = status, kind, message
    if solved.any():
        columns.update(_rocket_species(pages, chunk_of, i_of, k_of, solved))
    return columns


def _rocket_species(pages, chunk_of, i_of, k_of, solved):
    """The mole fractions of the rows' points, by name: 0 in a row with results but without
    the species, NaN in a row without results; only species some row holds."""
    import numpy as np

    got = next(iter(pages.values()))
    ngc = int(got["ngc"])
    names = list(got["rows"])[:ngc]
    x = np.zeros((len(solved), ngc))
    for n, got in pages.items():
        sel = solved & (chunk_of == n)
        total = got["totn"][i_of[sel], k_of[sel]]
        with np.errstate(divide="ignore", invalid="ignore"):
            x[sel] = np.where(total[:, None] > 0, got["en"][i_of[sel], k_of[sel], :ngc] / total[:, None], 0.0)
    held = (x[solved] > 0).any(axis=0)
    x[~solved] = math.nan
    by_name = {}
    for j, name in enumerate(names):
        by_name.setdefault(name, []).append(j)
    out = {}
    for name in sorted(by_name):
        js = by_name[name]
        if len(js) == 1:
            if held[js[0]]:
                out["x_" + name] = x[:, js[0]].copy()
            continue
        column = x[:, js].sum(axis=1)
        if np.any(column > 0):
            out["x_" + name] = column
    return out


def _case_record():
    from vorel._runner import outcome

    return outcome()


def _pages(got, n, transport, names):
    """Each state's page of a page batch (a shock's): its blocks and its record."""
    ngc = int(got["ngc"])
    prod = [""] + list(got["rows"])
    pages = []
    for i in range(n):
        blocks = {name: {m: got[m][i] for m in members} for name, members in PAGE_MEMBERS.items()
                  if name != "trpts" or transport}
        blocks["shocks"] = {"u1": got["u1"][i], "mach1": got["mach1"][i], "a1": got["a1"][i],
                            "gamma1": got["gamma1"][i]}
        blocks["comp"] = {"en": got["en"][i].T}
        blocks["indx"] = {"ngc": ngc, "npt": int(got["npt"][i])}
        blocks["cdata"] = {"prod": prod, "rname": list(got["rname"])}
        blocks["reactn"] = {"nreac": len(got["jray"]), "jray": got["jray"]}
        pages.append(_Page(blocks, _chamber_record(got, i, names)))
    return pages


# The engine freezes beyond the throat only when the chamber, the throat and the exits
# make at most this many points.


def _check_freezing(nfz, stations, exits):
    """A frozen expansion freezes at one of the computed stations: 1 the chamber (or the
    injector), 2 the throat (3 with a finite-area combustor), then the exits in order."""
    if nfz > stations:
        raise ValueError(f"nfz: station {nfz} is not computed (the chamber, the throat and the exits make "
                         f"{stations}); freeze at one of them")
    late = _runner.capacity("points") - 2  # the engine holds two columns less of a page for it
    if nfz > 2 and stations > late:
        raise ValueError(f"nfz: freezing beyond the throat takes at most {late} stations "
                         f"(chamber, throat and exits; {stations} given)")
    if nfz > 1 and any(label == "sub" for label, _ in exits):
        raise ValueError("sub: a composition frozen at the throat or later has no subsonic exits; "
                         "give nfz=1 or leave sub out")


@_documented(insert=False)
def detonation(reactants: Reactants, *, p: Values = None, t: Values = None, o_f: Values = None,
               phi: Values = None, overdrive: Values = None, u: Values = None, branch: str = "strong",
               reflected: bool = False, transport: bool = False, only: Names = None, omit: Names = None,
               trace: float | None = None, report: bool = False) -> results.Result:
    """Chapman-Jouguet detonations from initial pressures p (bar) and temperatures t (K)
    of the unburned mixture; one row per point with the burned gas and the detonation.
    o_f or phi: mixture ratios (one row per ratio, pressure and temperature). The points
    are solved in one engine call; report=True runs each as keyword input of its own and
    keeps the engine's report.

    Overdriven detonations: overdrive, the ratios D/D_CJ of the detonation speed to the
    Chapman-Jouguet speed of each point (1 is the CJ detonation), or u, the speeds D
    (m/s); one row per point and speed, the burned gas in equilibrium where the Rayleigh
    line of D meets the Hugoniot: branch "strong" (the burned gas leaves the front slower
    than its sound speed, the usual overdriven state) or "weak" (faster). A speed below
    the CJ speed is a failed row that says so. reflected=True adds after each detonation
    the gas brought to rest by the shock reflected from a closed end (station
    "reflected", in equilibrium). These rows add station, overdrive, branch, rho_rho1,
    u2_m_s (the burned gas's speed relative to the front), mach2 (that speed over its
    sound speed), u_gas_m_s (its speed in the laboratory) and u_reflected_m_s (the
    reflected shock's speed in the laboratory). The reactants must be gases of the
    library (the unburned gas keeps their composition); no report."""
    items = _reactants.check(reactants, _ratio_name(o_f, phi))
    if all(r.role == "oxid" for r in items):
        raise ValueError("reactants: a detonation needs a fuel, and these are all oxidants: "
                         "the mixture cannot burn")
    pressures = values("p", p)
    temperatures = values("t", t)
    ratios = _mixture(o_f, phi)
    species = _species_datasets(only, omit)
    transport = flag("transport", transport)
    reflected = flag("reflected", reflected)
    branch = choice("branch", branch, ("strong", "weak"))
    if overdrive is not None and u is not None:
        raise ValueError("overdrive and u: give one of them")
    if overdrive is not None or u is not None or reflected:
        if flag("report", report):
            raise ValueError("report: overdriven and reflected detonations are solved on the engine's states "
                             "and have no report")
        speeds = (("overdrive", values("overdrive", overdrive)) if overdrive is not None
                  else ("u", values("u", u)) if u is not None else ("overdrive", [1.0]))
        return _driven_detonation(items, species, transport, trace, ratios, pressures, temperatures, speeds,
                                  branch, reflected)
    if not flag("report", report):
        return _detonation_batch(items, species, transport, trace, ratios, pressures, temperatures)
    rows, reports = [], []
    for ratio, p1, t1 in itertools.product(ratios, pressures, temperatures):
        prob = f"prob det p,bar={number(p1)} t,k={number(t1)}" + _ratio_text(ratio)
        run = _run_prob(prob, items, species, transport, trace)
        station = _station_fields(ratio, p1_bar=p1, t1_K=t1, _station="detonation")
        rows += [_no_detonation(row) for row in _read(run, [station], transport, _detonation_extra)]
        reports.append(run.report)
    return results.Result(rows, reports, DETONATION.keys)


# A detonation's own columns from the batch's arrays.
DETONATION_COLUMNS = tuple(zip(DETONATION.own, ("p_p1", "t_t1", "mach", "det_vel")))
NO_DETONATION = "the mixture releases no heat: no detonation (is a fuel or an oxidant missing?)"


def _detonation_batch(items, species, transport, trace, ratios, pressures, temperatures):
    """The points of detonation() in one engine call: ratio, then pressure, then
    temperature, the case read once from the first point's keywords."""
    import numpy as np

    label = ratios[0][0]
    ratio_of, p_of, t_of = _product([x if label else math.nan for _, x in ratios], pressures, temperatures)
    prob = f"prob det p,bar={number(p_of[0])} t,k={number(t_of[0])}" + _ratio_text(ratios[0])
    lines = _wrap(prob) + _reactants.dataset(items) + species + _options(transport, trace) + ["end"]
    by_oxf = label == "o/f"
    got = _runner.batch("detonation", lines, p_of, t1=t_of, oxf=ratio_of if by_oxf else None,
                        phi=ratio_of if label and not by_oxf else None)
    if got is None:
        from vorel._runner import outcome

        got = results.failed_batch(len(p_of), *results.case_message(outcome()))
        got.update({key: np.full(len(p_of), math.nan) for _, key in DETONATION_COLUMNS})
    front = {"o_f": ratio_of if by_oxf else None}
    if label and not by_oxf:
        front["phi"] = ratio_of
    front.update(p1_bar=p_of, t1_K=t_of)
    result = results.Result.from_batch(front, got, transport, DETONATION.keys, extra=DETONATION_COLUMNS)
    _no_detonation_rows(result._columns, tuple(front))
    return result


def _wave_case(items, species, transport, trace, ratios, pressures, temperatures):
    """The states of a wave problem's case at every point (ratio, then pressure, then
    temperature): the equilibrium states, the states of a gas held to the reactants'
    composition (the gas ahead, and a frozen wave's gas behind) and the unburned gas."""
    import numpy as np

    from vorel import hugoniot

    gases = {s.name: s for s in library.library() if s.intervals and not s.condensed and not s.reactant_only}
    for r in items:
        if r.formula or r.name not in gases:
            raise ValueError(f"reactants ({r.name}): a wave's gas ahead is held to the reactants' composition, "
                             "so every reactant must be a gas of the library with its data")
    names = list(dict.fromkeys(r.name for r in items))
    label = ratios[0][0]
    ratio_of, p_of, t_of = _product([x if label else math.nan for _, x in ratios], pressures, temperatures)
    by_oxf = label == "o/f"
    oxf, phi = (ratio_of if by_oxf else None), (ratio_of if label and not by_oxf else None)
    prob = f"prob tp p,bar={number(p_of[0])} t,k={number(t_of[0])}" + _ratio_text(ratios[0])

    def lines(datasets, transport, trace):
        return _wrap(prob) + _reactants.dataset(items) + datasets + _options(transport, trace) + ["end"]

    held = _species_datasets(only=names)
    eq = hugoniot.States(lines(species, transport, trace), oxf, phi)
    frozen = hugoniot.States(lines(held, transport, None), oxf, phi)
    if not _independent([gases[name] for name in names]):
        frozen = _held_apart(items, names, frozen, t_of, p_of, trace)
    gas1 = frozen(t_of, p_of * 1e5, np.arange(len(p_of)))
    front = {"o_f": oxf}
    if phi is not None:
        front["phi"] = phi
    front.update(p1_bar=p_of, t1_K=t_of)
    return {"eq": eq, "frozen": frozen, "gas1": gas1, "front": front, "n": len(p_of), "transport": transport}


def _independent(species):
    """An equilibrium among the reactant species alone holds the reactants' composition
    only when none of them can be made from the others' atoms (H2, O2 and N2 stay as they
    are; H2, O2 and H2O would burn to water)."""
    import numpy as np

    symbols = sorted({symbol for s in species for symbol, _ in s.formula})
    atoms = np.array([[dict(s.formula).get(symbol, 0.0) for symbol in symbols] for s in species])
    return int(np.linalg.matrix_rank(atoms)) == len(species)


def _held_apart(items, names, together, t_of, p_of, trace):
    """The states of the reactants held to their composition species by species
    (hugoniot.HeldStates), for reactants that would react among themselves: the mass
    fractions of every point from its mixture ratio as the engine takes it."""
    import numpy as np

    from vorel import hugoniot

    got = together(t_of, p_of * 1e5, np.arange(len(p_of)), full=True)
    oxf = np.asarray(got["oxf"], dtype=float) if got is not None else np.full(len(p_of), math.nan)
    masses = {r.name: 0.0 for r in items}
    sides: dict[str, dict[str, float]] = {"fuel": {}, "oxid": {}, "name": {}}
    for r in items:
        mass = r.amount * (library.molecular_weight(r.name) if r.basis == "mole" else 1.0)
        sides[r.role][r.name] = sides[r.role].get(r.name, 0.0) + mass
        masses[r.name] += mass
    total = sum(masses.values())
    fractions = np.zeros((len(p_of), len(names)))
    for k, x in enumerate(oxf):
        if math.isfinite(x) and x >= 0 and not sides["name"] and sides["fuel"] and sides["oxid"]:
            share = {"fuel": 1.0 / (1.0 + x), "oxid": x / (1.0 + x)}
            for role in ("fuel", "oxid"):
                side = sum(sides[role].values())
                for name, mass in sides[role].items():
                    fractions[k, names.index(name)] += share[role] * mass / side
        else:  # the reactants in the amounts given
            fractions[k] = [masses[name] / total for name in names]
    alone = []
    for name in names:
        prob = f"prob tp p,bar={number(p_of[0])} t,k={number(t_of[0])}"
        lines = (_wrap(prob) + _reactants.dataset(_reactants.check(_reactants.Reactant(name, "name", amount=1.0,
                                                                                       basis="mole")))
                 + _species_datasets(only=[name]) + _options(False, None) + ["end"])
        alone.append((name, hugoniot.States(lines)))
    return hugoniot.HeldStates(alone, fractions, oxf)


def _wave_columns(states, index, t, p, solved, kinds, messages, front, extra, transport):
    """The table's columns of wave rows: the solved rows' gas (t K, p Pa) evaluated in one
    engine call, the other rows failed with their kind and message; extra holds the
    wave's own columns (NaN in a failed row)."""
    import numpy as np

    keep = np.asarray(solved, dtype=bool)
    got = states(t[keep], p[keep], np.asarray(index)[keep], full=True) if keep.any() else \
        results.failed_batch(0, None, "")
    if got is None:
        got = results.failed_batch(int(keep.sum()), *results.case_message(_case_record()))
    refused = {int(i): messages[i] or "no solution" for i in np.flatnonzero(~keep)}
    if refused:
        got = results.with_refused(got, keep, refused)
    got = dict(got, **{name: np.where(keep, np.asarray(v, dtype=float), math.nan) for name, v in extra.items()})
    numbers = {name: v for name, v in front.items() if v is None or np.asarray(v).dtype.kind == "f"}
    columns = results.batch_columns(numbers, got, transport, tuple((name, name) for name in extra))
    for i in refused:
        columns["kind"][i] = kinds[i] or "error"
    named = [name for name in numbers if name in columns]
    texts = {name: v for name, v in front.items() if name not in numbers}
    return {**{name: columns[name] for name in named}, **texts,
            **{name: v for name, v in columns.items() if name not in named}}


def _interleaved(first, second, keys):
    """The rows of two tables of as many rows, row i of the first then row i of the second."""
    import numpy as np
    import pandas as pd

    a, b = pd.DataFrame(first), pd.DataFrame(second)
    n = len(a)
    a.index, b.index = np.arange(n) * 2, np.arange(n) * 2 + 1
    table = pd.concat([a, b]).sort_index()
    species = sorted(c for c in table.columns if c.startswith("x_"))
    order = [c for c in table.columns if not c.startswith("x_") and c not in results.STATUS]
    table = table[order + list(results.STATUS) + species]
    failed = (table["status"] == "failed").to_numpy()
    for c in species:
        table[c] = np.where(failed, math.nan, table[c].fillna(0.0).to_numpy())
    return results.Result.from_columns({c: table[c].to_numpy() for c in table.columns}, keys)


def _driven_detonation(items, species, transport, trace, ratios, pressures, temperatures, speeds, branch,
                       reflected):
    """detonation() at given speeds or overdrive factors, and the reflected states: the CJ
    point of each initial state from the engine's detonation, each faster detonation on
    the equilibrium Hugoniot (see vorel.hugoniot), the reflected shock behind it."""
    import numpy as np

    from vorel import hugoniot

    cj = _detonation_batch(items, species, False, trace, ratios, pressures, temperatures).table
    case = _wave_case(items, species, transport, trace, ratios, pressures, temperatures)
    gas1, n = case["gas1"], case["n"]
    label, given = speeds
    k = len(given)
    index = np.repeat(np.arange(n), k)
    d_cj = cj["det_vel_m_s"].to_numpy()[index]
    given = np.tile(np.asarray(given, dtype=float), n)
    d = given * d_cj if label == "overdrive" else given
    factor = d / d_cj
    m = n * k
    kinds, messages = [None] * m, [""] * m
    cj_ok = (cj["status"] == "converged").to_numpy()[index]
    ahead = gas1.take(index)
    for i in range(m):
        if not ahead.ok[i]:
            kinds[i], messages[i] = "unsolvable_state", "the unburned gas cannot be evaluated at its pressure and temperature"
        elif not cj_ok[i]:
            kinds[i], messages[i] = cj["kind"].iloc[index[i]] or "no_solution", cj["message"].iloc[index[i]]
        elif factor[i] < 1.0 - 1e-12:
            kinds[i] = "below_cj"
            messages[i] = (f"{label}={number(given[i])}: a detonation is no slower than the Chapman-Jouguet speed, "
                           f"{d_cj[i]:.1f} m/s here")
    at_cj = np.array([kinds[i] is None and abs(factor[i] - 1.0) <= 1e-12 for i in range(m)], dtype=bool)
    driven = np.array([kinds[i] is None for i in range(m)], dtype=bool) & ~at_cj
    t2 = cj["t_K"].to_numpy()[index].astype(float)
    p2 = cj["p_bar"].to_numpy()[index].astype(float) * 1e5
    solved = at_cj.copy()
    if driven.any():
        sel = np.flatnonzero(driven)
        a = ahead.take(sel)
        t0, p0 = hugoniot.detonation_estimate(a, d[sel], t2[sel], p2[sel], 1.0 / cj["rho_kg_m3"].to_numpy()[index[sel]],
                                              cj["gamma_s"].to_numpy()[index[sel]], branch == "strong")
        jump = hugoniot.solve(case["eq"], a, d[sel], t0, p0, index[sel])
        t2[sel], p2[sel] = jump.t, jump.p
        solved[sel] = jump.converged
        for n_, i in enumerate(sel):
            kinds[i], messages[i] = jump.kind[n_], jump.message[n_]
            if jump.converged[n_]:
                mach2 = jump.w[n_] * jump.gas.v[n_] / a.v[n_] / jump.gas.a[n_]
                if (mach2 > 1.0) == (branch == "strong"):
                    solved[i] = False
                    kinds[i] = "branch"
                    messages[i] = (f"the state found is on the other branch (the burned gas leaves at {mach2:.4f} "
                                   f"times its sound speed); no {branch} detonation was found at {d[i]:.1f} m/s")
    states = case["eq"]
    behind = states(t2[solved], p2[solved], index[solved]) if solved.any() else None
    v2 = np.full(m, math.nan)
    a2 = np.full(m, math.nan)
    if behind is not None:
        v2[solved], a2[solved] = behind.v, behind.a
    w2 = d * v2 / ahead.v
    front = {name: (None if v is None else np.asarray(v)[index]) for name, v in case["front"].items()}
    stations = np.full(m, "detonation", dtype=object)
    front.update(station=stations, overdrive=factor, branch=np.full(m, branch, dtype=object))
    extra = {"p_p1": p2 / ahead.p, "t_t1": t2 / ahead.t, "rho_rho1": ahead.v / v2, "mach": d / ahead.a,
             "det_vel_m_s": d, "u2_m_s": w2, "mach2": w2 / a2, "u_gas_m_s": d - w2}
    wave = _wave_columns(states, index, t2, p2, solved, kinds, messages, front, extra, transport)
    keys = DETONATION.keys
    if not reflected:
        return results.Result.from_columns(wave, keys)
    gas2 = hugoniot.Gas(*(np.full(m, math.nan) for _ in range(9)), ok=solved.copy())
    if behind is not None:
        for f in gas2.__dataclass_fields__:
            if f != "ok":
                getattr(gas2, f)[solved] = getattr(behind, f)
    t5, p5 = np.full(m, math.nan), np.full(m, math.nan)
    r_kinds = [kinds[i] for i in range(m)]
    r_messages = [messages[i] for i in range(m)]
    done = np.zeros(m, dtype=bool)
    w5 = np.full(m, math.nan)
    if solved.any():
        sel = np.flatnonzero(solved)
        g2 = gas2.take(sel)
        gamma2 = np.asarray(wave["gamma_s"], dtype=float)[sel]
        t0, p0 = hugoniot.reflected_estimate(g2, (d - w2)[sel], gamma2)
        jump = hugoniot.solve(states, g2, (d - w2)[sel], t0, p0, index[sel], reflected=True)
        t5[sel], p5[sel], done[sel], w5[sel] = jump.t, jump.p, jump.converged, jump.w
        for n_, i in enumerate(sel):
            r_kinds[i], r_messages[i] = jump.kind[n_], jump.message[n_]
    front = dict(front, station=np.full(m, "reflected", dtype=object))
    nan = np.full(m, math.nan)
    extra = {"p_p1": p5 / ahead.p, "t_t1": t5 / ahead.t, "rho_rho1": nan, "mach": nan, "det_vel_m_s": nan,
             "u2_m_s": nan, "mach2": nan, "u_gas_m_s": np.zeros(m), "u_reflected_m_s": w5 - (d - w2)}
    with np.errstate(invalid="ignore"):
        back = _wave_columns(states, index, t5, p5, done, r_kinds, r_messages, front, extra, transport)
    back["rho_rho1"] = np.where(done, np.asarray(back["rho_kg_m3"], dtype=float) * ahead.v, math.nan)
    wave["u_reflected_m_s"] = np.full(m, math.nan)
    return _interleaved(wave, back, keys)


def _no_detonation_rows(columns, own):
    """A converged wave no faster than sound is no detonation: the mixture does not burn."""
    import numpy as np

    quiet = (columns["status"] == "converged") & ~(columns["mach"] > 1.0)
    if not quiet.any():
        return
    for name, values in columns.items():
        if name in own or name in results.STATUS or values.dtype.kind != "f":
            continue
        values[quiet] = math.nan
    columns["status"][quiet] = "failed"
    columns["kind"][quiet] = "no_reaction"
    columns["message"][quiet] = NO_DETONATION


def _no_detonation(row):
    """A wave no faster than sound is no detonation: the mixture does not burn."""
    if row["status"] == "converged" and not row["mach"] > 1.0:
        missing = {c: math.nan for c in row if c.startswith("x_") or c not in ("o_f", "phi", "p1_bar", "t1_K")}
        row = {**row, **missing, **results.failed_row("failed", "no_reaction", NO_DETONATION)}
    return row


def _detonation_extra(blocks, k, station):
    i = k - 1
    r = blocks["rockt"]
    # the report's rows of the detonation parameters: P/P1 stays in inpt.v, T/T1 in rockt.pcp
    # and the detonation velocity in rockt.sonvel
    return dict(zip(DETONATION.own, (blocks["inpt"]["v"][i], r["pcp"][i], r["vmoc"][i], r["sonvel"][i])))


@_documented(insert=False)
def shock(reactants: Reactants, *, p: Values = None, t: Values = None, u1: Values = None,
          mach1: Values = None, o_f: Values = None, phi: Values = None, frozen: bool = False,
          reflected: bool = False, transport: bool = False, only: Names = None, omit: Names = None,
          trace: float | None = None, report: bool = False) -> results.Result:
    """Normal shocks into the mixture at pressures p (bar) and temperatures t (K) of the
    unshocked gas, for the incident shock speeds u1 (m/s) or Mach numbers mach1 (up to 8
    each), with the shocked gas in equilibrium or (frozen=True) of frozen composition;
    reflected=True adds the shock reflected from a closed end. Rows: for each ratio,
    pressure and temperature (o_f or phi: mixture ratios), each speed's incident station,
    then its reflected one. The unshocked states are solved in one engine call per pass;
    report=True runs each as keyword input of its own and keeps the engine's report
    (Result.report)."""
    items = _reactants.check(reactants, _ratio_name(o_f, phi))
    pressures = values("p", p)
    temperatures = values("t", t)
    if (u1 is None) == (mach1 is None):
        raise ValueError("u1 and mach1: give one of them")
    most = _runner.capacity("shock_points")
    speeds = values("u1", u1, limit=most) if u1 is not None else values("mach1", mach1, limit=most)
    label = "u1" if u1 is not None else "mach1"
    gas = "froz" if flag("frozen", frozen) else "eq"
    reflected = flag("reflected", reflected)
    report = flag("report", report)
    passes = [("incident", f"incd {gas}")] + ([("reflected", f"incd {gas} refl {gas}")] if reflected else [])
    states = list(itertools.product(_mixture(o_f, phi), pressures, temperatures))
    species = _species_datasets(only, omit)
    transport = flag("transport", transport)
    composition = results.reactant_composition if frozen else results.composition
    rows, reports = [], []
    for station, flags in passes:
        def prob(ratio, p1, t1):
            return (f"prob shock p,bar={number(p1)} t,k={number(t1)} {label}="
                    + ",".join(number(x) for x in speeds) + _ratio_text(ratio) + f" {flags}")

        if report:
            pages = []
            for state in states:
                run = _run_prob(prob(*state), items, species, transport, trace, report)
                pages.append(run)
                reports.append(run.report)
        else:
            pages = _shock_pages(prob(*states[0]), items, species, transport, trace, states)
        for r, (page, (ratio, p1, t1)) in enumerate(zip(pages, states)):
            stations = [_station_fields(ratio, p1_bar=p1, t1_K=t1, station=station,
                                        **{label + ("_m_s" if label == "u1" else ""): x}, _station=station, _index=i,
                                        _after=("incident", i) if station == "reflected" else None)
                        for i, x in enumerate(speeds, start=1)]
            got = _read(page, stations, transport, _shock_extra(p1, t1), composition)
            rows += [dict(row, _order=(r, i)) for i, row in enumerate(got)]
    rows.sort(key=lambda row: row["_order"])  # stable: a speed's incident row, then its reflected one
    for row in rows:
        row.pop("_order")
    return results.Result(rows, reports, SHOCK.keys)


def _shock_pages(prob, items, species, transport, trace, states):
    """One pass of shock() for every unshocked state (ratio, p1, t1) in one engine call:
    each state's page."""
    import numpy as np

    from vorel import _batch

    label = states[0][0][0]
    ratio_of = np.array([x if label else math.nan for (_, x), _, _ in states], dtype=float)
    by_oxf = label == "o/f"
    lines = _wrap(prob) + _reactants.dataset(items) + species + _options(transport, trace) + ["end"]
    got = _runner.batch("shock", lines, np.array([p1 for _, p1, _ in states], dtype=float),
                        t1=np.array([t1 for _, _, t1 in states], dtype=float),
                        oxf=ratio_of if by_oxf else None, phi=ratio_of if label and not by_oxf else None)
    if got is None:
        return [_Page(None, _case_record())] * len(states)
    return _pages(got, len(states), transport, _batch)


def _shock_extra(p1, t1):
    def extra(blocks, k, station):
        s = blocks["shocks"]
        i = k - 1
        return dict(zip(SHOCK.own, (s["u1"][i], s["mach1"][i], float(s["a1"]), blocks["prtout"]["ppp"][i] / p1,
                                    blocks["prtout"]["ttt"][i] / t1)))
    return extra
