"""The problem kinds of the engine and the interface functions that compute them, each
described once.

A kind: its name in the prob dataset and the run's record, the function that computes
it, whether its temperature is assigned (rather than a first estimate), whether its state
is given by density, whether a failed case is recovered, and what the command says after
a failure of it (the general hints, and the hints of its own where a failure means
something else for it). A function: the arguments whose lists make its points, each with
the column of its table that holds it (and so its unit), the columns its rows are keyed
by, its own columns after the gas's, and how a sweep gives it points. The problem
functions, the tables, the argument checks, the sweeps, the recovery and the command's
lines are made from these tables.
"""

from __future__ import annotations

from dataclasses import dataclass, field

# A column's name ends with its unit, written as below; a column without one of these
# endings is a ratio or a number without dimension (o_f, gamma_s, mach, cf, p_p1 ...).
# Longer endings come first: "_kJ_kgK" before "_K".
UNIT_ENDINGS = (("_kJ_kgK", "kJ/(kg K)"), ("_kJ_kg", "kJ/kg"), ("_kg_m3", "kg/m^3"), ("_kg_m2s", "kg/(m^2 s)"),
                ("_g_mol", "g/mol"), ("_W_mK", "W/(m K)"), ("_Pa_s", "Pa s"), ("_m_s", "m/s"), ("_bar", "bar"),
                ("_deg", "deg"), ("_K", "K"))


def unit(column):
    """The unit of a table column, from the ending of its name ("" for a number without
    dimension)."""
    if column.startswith("x_"):
        return "mole fraction"
    return next((u for ending, u in UNIT_ENDINGS if column.endswith(ending)), "")


# The failures the recovery takes on: a case run again with condensed species inserted.
RECOVERABLE = ("iteration_limit", "singular_matrix", "insert_needed")

# What a failure of these kinds usually asks of the user, said after the engine's message.
INSERT_FIX = ("name the condensed species the mixture forms in an insert dataset (insert C(gr) for "
              "carbon-rich mixtures, insert H2O(cr) below 273 K)")
HINTS = {
    "too_many_products": "the case's elements make more product species than a case can hold: narrow them "
                         "with an only or omit dataset",
    "insert_needed": "a condensed product is missing from the start: name it in an insert dataset "
                     "(for carbon-rich mixtures: insert C(gr))",
    "iteration_limit": INSERT_FIX + ", or start the point from a converged neighbour (a list of temperatures "
                       "or ratios approaching it)",
    "singular_matrix": INSERT_FIX + ", or omit the species that make the system singular",
    "condensed_set": "the condensed phases keep changing: insert the stable one, or omit the others",
    "electron_balance": "drop the ions option, or give a temperature at which ions matter",
    "temperature_range": "the point lies beyond the species data: assign a state within the library's "
                         "temperature range",
    "missing_input": "give an existing input file",
    "cannot_open": "run in a directory you can write, with files that are not in use",
    "input_format": "every line must belong to a dataset: start it with a keyword (prob, reac, only, omit, "
                    "insert, outp, end)",
    "dataset": "correct the dataset named in the message",
    "reactants": "correct the reactant named in the message (its formula, amount or temperature)",
    "library": "compile the species library again (vorel compile)",
    "storage": "narrow the case: fewer reactants, or product species chosen with an only dataset",
    "missing_products": "name products of every element of the reactants, or check the reactants' formulas",
    "unsolvable_state": "assign a state the products can reach",
    "derivative_singular": "the derivatives are frozen values: insert the condensed species the mixture forms",
}

# A frozen state beyond its species data: the expansion's composition for a rocket, the
# unreacted gas for a shock.
FROZEN_ROCKET = ("the frozen composition leaves its species data here: expand in equilibrium, or freeze "
                 "later (a larger nfz)")
FROZEN_GAS = ("the unreacted gas is taken here beyond its species data: shock it in equilibrium, or give "
              "reactants whose data reach this temperature (N2, O2 and Ar for Air)")


@dataclass(frozen=True)
class Kind:
    name: str                   # the prob dataset's word, the record's problem
    function: str               # the interface function: vorel.<function>
    assigned_t: bool = False    # T assigned (tp, tv), else a first estimate or none
    by_volume: bool = False     # the state by density (tv, uv, sv), else by pressure
    recovered: bool = False     # a failed case is run again with condensed species inserted
    frozen_hint: str = ""       # said after a frozen point beyond its species data
    hints: dict = field(default_factory=dict)  # its own hints by failure kind


KINDS = {k.name: k for k in (
    Kind("tp", "equilibrium", assigned_t=True, recovered=True),
    Kind("hp", "equilibrium", recovered=True),
    Kind("sp", "equilibrium", recovered=True),
    Kind("tv", "equilibrium", assigned_t=True, by_volume=True, recovered=True),
    Kind("uv", "equilibrium", by_volume=True, recovered=True),
    Kind("sv", "equilibrium", by_volume=True, recovered=True),
    # a rocket's stations follow from its chamber: a failed chamber is the whole case
    Kind("rocket", "rocket", frozen_hint=FROZEN_ROCKET, recovered=True),
    Kind("deton", "detonation", frozen_hint=FROZEN_GAS),
    Kind("shock", "shock", frozen_hint=FROZEN_GAS),
)}
# The assigned-state kinds, those of vorel.equilibrium.
ASSIGNED = tuple(name for name, k in KINDS.items() if k.function == "equilibrium")


@dataclass(frozen=True)
class Function:
    name: str                   # vorel.<name>
    points: dict                # the arguments whose lists make its points: argument to the column that holds it
    keys: tuple                 # the columns its rows are keyed by
    own: tuple = ()             # its own columns, after the gas's
    least: int = 0              # the fewest points worth a call of a sweep's product of lists (0: paired points)
    capped: dict = field(default_factory=dict)  # lists a call takes only so many values of: argument to capacity


RATIOS = {"o_f": "o_f", "phi": "phi"}
FUNCTIONS = {f.name: f for f in (
    Function("equilibrium", {**RATIOS, "p": "p_bar", "rho": "rho_kg_m3", "t": "t_K", "h": "h_kJ_kg",
                             "u": "u_kJ_kg", "s": "s_kJ_kgK"}, ("o_f", "p_bar", "t_K")),
    # a rocket's point is its chamber with every station
    Function("rocket", {**RATIOS, "pc": "pc_bar"}, ("o_f", "pc_bar", "station"),
             ("pinf_p", "ae_at", "mach", "son_m_s", "cstar_m_s", "isp_m_s", "ivac_m_s", "cf"), least=16),
    Function("detonation", {**RATIOS, "p": "p1_bar", "t": "t1_K"}, ("o_f", "p1_bar", "t1_K"),
             ("p_p1", "t_t1", "mach", "det_vel_m_s"), least=64),
    # a shock's speeds are the engine's shock points
    Function("shock", {**RATIOS, "p": "p1_bar", "t": "t1_K", "u1": "u1_m_s", "mach1": "mach1"},
             ("o_f", "p1_bar", "t1_K", "station"), ("u1_m_s", "mach1", "a1_m_s", "p_p1", "t_t1"), least=16,
             capped={"u1": "shock_points", "mach1": "shock_points"}),
)}


def hint(failure, problem="", frozen=False):
    """What a failure of this kind usually asks of the user, for a point of this problem
    ("" when nothing helps in general)."""
    kind = KINDS.get(problem)
    if kind is not None:
        if failure == "temperature_range" and frozen and kind.frozen_hint:
            return kind.frozen_hint
        if failure in kind.hints:
            return kind.hints[failure]
    return HINTS.get(failure, "")
