"""Reactants of a case: a small object (or a dict with the same keys) that becomes one
line of the reac dataset.

    Reactant("H2(L)", role="fuel", amount=100, temperature=20.271)
    {"name": "CH4", "role": "fuel", "moles": 1, "temperature": 298.15}
    Reactant("HTPB", role="fuel", amount=12, formula={"C": 7.3, "H": 10.9, "O": 0.1},
             enthalpy=-11.2)                      # not in the library: kJ/mol at its T

Amounts are weight fractions (any scale: the engine normalises each side) unless
basis="mole"; the reactants of one case must all use the same basis.
"""

from __future__ import annotations

import dataclasses
import math
from collections.abc import Sequence
from dataclasses import dataclass, field
from typing import Union

from vorel import library
from vorel.arguments import is_number, number

# The words a role may be given by, and the reac dataset's label each stands for; "name"
# is a reactant of a mixture given without fuel and oxidant sides.
ROLES = {"fuel": "fuel", "oxid": "oxid", "oxidant": "oxid", "oxidizer": "oxid", "oxidiser": "oxid",
         "name": "name"}
BASES = ("weight", "mole")
STANDARD_TEMPERATURE = 298.15  # K: the temperature of a reactant that gives none


# The reactants argument of the public functions: one reactant or a list of them.
Reactants = Union["Reactant", dict, "Sequence[Reactant | dict]"]


@dataclass
class Reactant:
    """name: the species name (in the library, or any name with a formula); role: "fuel"
    (the default), "oxid" ("oxidant", "oxidizer") or "name"; amount: weight
    (basis="weight") or moles (basis="mole"); temperature: K (default 298.15); formula:
    {"C": 1, "H": 4} for a reactant not in the library, with enthalpy: its enthalpy in
    kJ/mol (at temperature, or as given). A library reactant's enthalpy is its data's at
    its temperature: enthalpy= is refused for it (give a formula to assign one)."""

    name: str
    role: str = "fuel"
    amount: float = 100.0
    temperature: float | None = STANDARD_TEMPERATURE
    basis: str = "weight"
    formula: dict = field(default_factory=dict)
    enthalpy: float | None = None

    def line(self):
        head = f"{ROLES[self.role]} {self.name}"
        for symbol, count in self.formula.items():
            head += f" {symbol} {number(count)}"
        head += f" {'moles' if self.basis == 'mole' else 'wt%'}={number(self.amount)}"
        if self.temperature is not None:
            head += f" t,k={number(self.temperature)}"
        if self.enthalpy is not None:
            head += f" h,kj/mol={number(self.enthalpy)}"
        return head


def _from_dict(d):
    d = dict(d)
    if "moles" in d:
        d["amount"], d["basis"] = d.pop("moles"), "mole"
    elif "weight" in d:
        d["amount"] = d.pop("weight")
    unknown = set(d) - {"name", "role", "amount", "temperature", "basis", "formula", "enthalpy"}
    if unknown:
        raise ValueError(f"reactants: unknown key(s) {', '.join(sorted(unknown))}")
    if "name" not in d:
        raise ValueError("reactants: a reactant needs a name")
    return Reactant(**d)


def _finite(value):
    return is_number(value) and math.isfinite(value)


def check(reactants, ratio=None):
    """The reactants as Reactant objects (roles as the reac dataset's labels), or
    ValueError naming what is wrong. ratio: the name of the mixture-ratio argument given
    (o_f, phi), which needs a fuel and an oxidant."""
    if isinstance(reactants, (Reactant, dict)):
        reactants = [reactants]
    # copies: the caller's objects keep the role words they were given
    items = [dataclasses.replace(r) if isinstance(r, Reactant) else _from_dict(r) if isinstance(r, dict) else None
             for r in reactants or []]
    if not items or None in items:
        raise ValueError("reactants: give a Reactant, a dict, or a list of them")
    if len(items) > 24:
        raise ValueError("reactants: at most 24 reactants")
    for r in items:
        r.basis = r.basis.lower() if isinstance(r.basis, str) else r.basis
    if len({r.basis for r in items}) > 1:
        raise ValueError("reactants: amounts in moles and in weight must not be mixed")
    for r in items:
        if isinstance(r.name, str) and not r.formula:
            r.name = library.entry_name(r.name)  # "MMH", "hydrazine": the library's entry
        where = f"reactants ({r.name})"
        if (not isinstance(r.name, str) or not r.name or len(r.name) > 15 or not r.name.isascii()
                or any(c.isspace() or c in "=," for c in r.name)):
            raise ValueError(f"reactants: a reactant name has 1 to 15 ASCII characters, no blanks, '=' or ',' "
                             f"({r.name!r})")
        if not isinstance(r.role, str) or r.role.lower() not in ROLES:
            raise ValueError(f"{where}: role must be one of {', '.join(ROLES)} (got {r.role!r})")
        r.role = ROLES[r.role.lower()]
        if not isinstance(r.basis, str) or r.basis.lower() not in BASES:
            raise ValueError(f"{where}: basis must be 'weight' or 'mole'")
        if not _finite(r.amount) or r.amount <= 0:
            raise ValueError(f"{where}: amount must be a positive number")
        if r.temperature is None and r.enthalpy is None:
            raise ValueError(f"{where}: temperature is missing (K; the default is {STANDARD_TEMPERATURE})")
        if r.temperature is not None and (not _finite(r.temperature) or r.temperature <= 0):
            raise ValueError(f"{where}: temperature must be a positive number of kelvin")
        if r.formula:
            if len(r.formula) > 12:
                raise ValueError(f"{where}: formula has at most 12 elements")
            for symbol, count in r.formula.items():
                if (not isinstance(symbol, str) or not 1 <= len(symbol) <= 2 or not symbol[0].isupper()
                        or not _finite(count) or count <= 0):
                    raise ValueError(f"{where}: formula needs element symbols ('C', 'Cl') with positive counts")
            if r.enthalpy is None:
                raise ValueError(f"{where}: enthalpy (kJ/mol) is needed with a formula")
        elif not library.in_library(r.name):
            raise ValueError(f"reactants: {library.not_in_library(r.name)}")
        elif r.enthalpy is not None:
            raise ValueError(f"{where}: a library species takes its enthalpy from its data at its temperature; "
                             "give formula= with enthalpy= to assign one")
        if r.enthalpy is not None and not _finite(r.enthalpy):
            raise ValueError(f"{where}: enthalpy must be a number of kJ/mol")
    if not any(r.role in ("fuel", "name") for r in items) and not any(r.role == "oxid" for r in items):
        raise ValueError("reactants: no fuel and no oxidant")
    if ratio:
        sides = {r.role for r in items}
        if "name" in sides:
            raise ValueError(f"{ratio}: a mixture ratio needs fuels and oxidants; reactants of role 'name' have no side")
        for side, word in (("oxid", "an oxidant"), ("fuel", "a fuel")):
            if side not in sides:
                raise ValueError(f"{ratio}: a mixture ratio needs {word} among the reactants "
                                 f"(give it role='{side}', e.g. Reactant('O2', role='oxid'))")
    return items


def dataset(items):
    """The reac dataset: one reactant to a line."""
    return ["reac " + items[0].line()] + ["     " + r.line() for r in items[1:]]


def bulk_density(reactants: Reactants, o_f: float | None = None, densities: dict[str, float] | None = None) -> float:
    """The propellant's density (kg/m^3) at mixture ratio o_f, 1/rho = sum w_i/rho_i over
    the reactants by their mass fractions w_i; o_f None: the reactants in the amounts
    given (a monopropellant, or a mixture of reactants named without sides); densities:
    {name: kg/m^3}, by default the library's ingredient densities (data/ingredients.csv).
    NaN when a reactant has none."""
    items = check(reactants, None if o_f is None else "o_f")
    known = {} if densities is None else dict(densities)
    sides: dict[str, list] = {"fuel": [], "oxid": []} if o_f is not None else {}
    for r in items:
        if o_f is not None and r.role not in sides:
            raise ValueError(f"reactants: a propellant has fuel and oxidant sides ({r.name} is {r.role!r})")
        if densities is None:
            rho = library.density(r.name)
        elif r.name in known:
            rho = known[r.name]
        else:
            raise ValueError(f"densities: no density for {r.name} (kg/m^3 of each reactant)")
        mass = r.amount
        if r.basis == "mole":
            mass *= library.molecular_weight(r.name) if not r.formula else math.nan
        sides.setdefault(r.role if o_f is not None else "all", []).append((mass, rho))
    share = {"fuel": 1.0 / (1.0 + o_f), "oxid": o_f / (1.0 + o_f)} if o_f is not None else {"all": 1.0}
    volume = 0.0
    for role, parts in sides.items():
        total = sum(m for m, _ in parts)
        volume += sum(share[role] * m / total / rho for m, rho in parts) if total > 0 else 0.0
    return 1.0 / volume if volume > 0 else math.nan

