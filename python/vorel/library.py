"""The bundled species library as data: search it by name or formula, and name the closest
entries when a case asks for one it does not hold.

The text python/vorel/data/thermo.inp is read once per process. Each entry: the name
(15 characters), the formula (element symbol and count pairs), the phase (0 gas, else
condensed), the molecular weight, the heat of formation at 298.15 K in J/mol, and its
temperature intervals, each with the nine coefficients a1..a7, b1, b2 of
Cp/R = sum a_i T^(i-3), H/RT and S/R. Reactant-only entries (after "END PRODUCTS") have
no interval: one temperature at which their enthalpy is assigned.
"""

from __future__ import annotations

import difflib
import math
import fnmatch
import os
import re
from dataclasses import dataclass, field
from functools import lru_cache
from typing import TYPE_CHECKING

if TYPE_CHECKING:
    import pandas as pd

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
LIBRARY_TEXT = os.path.join(DATA, "thermo.inp")
INGREDIENTS = os.path.join(DATA, "ingredients.csv")
NOT_IN_LIBRARY = "not in the library"


@dataclass(frozen=True)
class Species:
    name: str
    formula: tuple  # ((symbol, count), ...)
    condensed: bool
    molecular_weight: float
    heat_of_formation: float  # J/mol at 298.15 K
    intervals: tuple = field(default=())  # ((t_low, t_high, (a1..a7, b1, b2)), ...)
    reactant_only: bool = False
    comment: str = ""
    t_assigned: float = 0.0  # entries without intervals: the temperature of their enthalpy

    @property
    def phase(self):
        if not self.condensed:
            return "gas"
        liquid = "(L)" in self.name.upper() or "(L)" in self.comment.upper() or "LIQUID" in self.comment.upper()
        return "liquid" if liquid else "condensed"

    @property
    def t_low(self):
        return self.intervals[0][0] if self.intervals else None

    @property
    def t_high(self):
        return self.intervals[-1][1] if self.intervals else None

    def formula_text(self):
        return " ".join(f"{s}{c:g}" for s, c in self.formula)


def _number(text):
    text = text.strip().replace("D", "E").replace("d", "e")
    return float(text) if text else 0.0


def entries(lines):
    """The entries of the lines of a library text, in their order."""
    i, products = 1, True  # line 0 holds the gas intervals' boundaries
    while i < len(lines):
        head = lines[i]
        if head.startswith("END PRODUCTS"):
            products, i = False, i + 1
            continue
        if head.startswith("END REACTANTS") or not head.strip():
            break
        second = lines[i + 1].ljust(80)
        nint = int(second[0:2])
        formula = []
        for k in range(5):
            symbol = second[10 + 8 * k:12 + 8 * k].strip()
            count = _number(second[12 + 8 * k:18 + 8 * k])
            if symbol and count:
                formula.append((symbol.capitalize() if symbol != "E" else "E", count))
        condensed = _number(second[50:52]) != 0
        mw, hf = _number(second[52:65]), _number(second[65:80])
        intervals, j, t_assigned = [], i + 2, 0.0
        if nint == 0:
            t_assigned, j = _number(lines[j][0:11]), j + 1
        for _ in range(nint):
            tline = lines[j].ljust(80)
            c1, c2 = lines[j + 1].ljust(80), lines[j + 2].ljust(80)
            coefficients = [_number(c1[16 * k:16 * k + 16]) for k in range(5)]
            coefficients += [_number(c2[0:16]), _number(c2[16:32]), _number(c2[48:64]), _number(c2[64:80])]
            intervals.append((_number(tline[0:11]), _number(tline[11:22]), tuple(coefficients)))
            j += 3
        yield Species(head[:15].strip(), tuple(formula), condensed, mw, hf, tuple(intervals),
                      not products, head[15:].strip(), t_assigned)
        i = j


@lru_cache(maxsize=1)
def library():
    """Every entry of the bundled library, in its order (a substance's phases in a row)."""
    with open(LIBRARY_TEXT, encoding="ascii") as f:
        lines = f.read().split("\n")
    return tuple(entries(lines))


@lru_cache(maxsize=1)
def names():
    return frozenset(s.name for s in library())


def _formula_key(text):
    """'CH4', 'C1H4' and 'H4C' give the same key; None when text is no formula."""
    pairs = re.findall(r"([A-Z][a-z]?)(\d*\.?\d*)", text)
    if not pairs or "".join(a + b for a, b in pairs) != text:
        return None
    counts = {}
    for symbol, count in pairs:
        counts[symbol] = counts.get(symbol, 0) + (float(count) if count else 1.0)
    return tuple(sorted(counts.items()))


def find(pattern):
    """Entries whose name matches pattern (case-insensitive; * and ? as in file names, else
    a part of the name) or whose formula is pattern ('CH4', 'O2')."""
    pattern = pattern.strip()
    wild = any(c in pattern for c in "*?[")
    key = _formula_key(pattern)
    found = []
    for s in library():
        by_name = (fnmatch.fnmatch(s.name.upper(), pattern.upper()) if wild
                   else pattern.upper() in s.name.upper())
        by_formula = key is not None and tuple(sorted(s.formula)) == key
        if by_name or by_formula:
            found.append(s)
    # the entry of that very name first, then the others in library order
    return sorted(found, key=lambda s: s.name.upper() != pattern.upper())


STANDARD_TEMPERATURE = 298.15


def _heat_of_formation(s):
    """kJ/mol at 298.15 K; NaN for a phase whose data begin above it or end below it and
    whose entry gives none (its field left 0)."""
    if s.intervals and not s.t_low <= STANDARD_TEMPERATURE <= s.t_high and s.heat_of_formation == 0.0:
        return math.nan
    return s.heat_of_formation / 1000.0


@dataclass(frozen=True)
class Ingredient:
    name: str          # the common name
    aliases: tuple     # other names (abbreviations, formulas)
    entry: str         # the library entry it stands for
    kind: str          # oxidiser, fuel, binder, metal, energetic filler (or "")
    density: float     # kg/m^3 at density_t
    density_t: float   # K
    source: str        # the kind of source of the density, its year and uncertainty


@lru_cache(maxsize=None)
def ingredients():
    """The ingredients of data/ingredients.csv, in file order."""
    import csv

    with open(INGREDIENTS, encoding="ascii") as f:
        lines = [line for line in f if not line.startswith("#")]
    out = []
    for row in csv.DictReader(lines):
        out.append(Ingredient(row["name"], tuple(a for a in row["aliases"].split(";") if a), row["entry"],
                              row["kind"], float(row["density_kg_m3"]), float(row["density_t_K"]),
                              row["density_source"]))
    return tuple(out)


def ingredient(name):
    """The ingredient a name stands for (its common name, an alias or its library entry,
    in any case), None when none does."""
    key = name.strip().upper()
    for i in ingredients():
        if key in (i.name.upper(), i.entry.upper(), *(a.upper() for a in i.aliases)):
            return i
    return None


def entry_name(name):
    """The library entry of a name: the name itself when the library holds it, else the
    entry of the ingredient it names, else the name as given."""
    if in_library(name):
        return name
    found = ingredient(name)
    return found.entry if found is not None else name


def molecular_weight(name):
    """The molecular weight of a library entry, NaN when the library has none of the name."""
    return next((s.molecular_weight for s in library() if s.name == name), math.nan)


def density(name):
    """The density (kg/m^3) of a library entry or ingredient name, NaN when none is known
    (the gas N2H4 has none: the density is hydrazine's, N2H4(L))."""
    entry = entry_name(name)
    return next((i.density for i in ingredients() if i.entry == entry), math.nan)


def species(pattern: str = "*") -> pd.DataFrame:
    """A table of the bundled library's entries that match pattern (by name, with * and ?,
    or a part of the name, or by formula, or the common name of a propellant ingredient:
    "hydrazine", "MMH", "LOX"): name, formula, phase, temperature range (K), heat of
    formation (kJ/mol), molecular weight, whether it is a reactant-only entry (its
    enthalpy assigned at one temperature: t_low = t_high = that temperature), and for an
    ingredient its common name and density (kg/m^3; data/ingredients.csv)."""
    import pandas as pd

    if not isinstance(pattern, str):
        raise ValueError(f"species: the pattern is a text: a name, a formula or a pattern such as '*(L)' "
                         f"(got {pattern!r})")
    rows = []
    named = ingredient(pattern)  # "hydrazine", "MMH", "LOX": the entry it stands for
    chosen = ([s for s in library() if s.name == named.entry] if named is not None and not in_library(pattern)
              else find(pattern))
    for s in chosen:
        t_low, t_high = (s.t_low, s.t_high) if s.intervals else (s.t_assigned, s.t_assigned)
        known = ingredient(s.name)
        rows.append({"name": s.name, "formula": s.formula_text(), "phase": s.phase,
                     "t_low_K": t_low, "t_high_K": t_high,
                     "hf_kJ_per_mol": _heat_of_formation(s),
                     "molecular_weight": s.molecular_weight, "reactant_only": s.reactant_only,
                     "ingredient": known.name if known is not None and known.entry == s.name else "",
                     "density_kg_m3": known.density if known is not None and known.entry == s.name else math.nan})
    columns = ["name", "formula", "phase", "t_low_K", "t_high_K", "hf_kJ_per_mol",
               "molecular_weight", "reactant_only", "ingredient", "density_kg_m3"]
    return pd.DataFrame(rows, columns=columns)


def closest(name, n=5):
    """The names of the library closest to name, best first."""
    pool = sorted(names())
    upper = {p.upper(): p for p in pool}
    picks = difflib.get_close_matches(name.upper(), list(upper), n=n, cutoff=0.5)
    return [upper[p] for p in picks]


def not_in_library(name):
    """The message for a species the library does not hold: the entry an ingredient's
    common name stands for ("MMH is CH3NHNH2(L) in the library"), else the closest names."""
    known = ingredient(name)
    if known is not None:
        return f"{name} is {known.entry} in the library"
    near = closest(name)
    hint = f"; closest names: {', '.join(near)}" if near else ""
    return f"{name} is {NOT_IN_LIBRARY}{hint}"


def in_library(name):
    """The engine compares names as blank-padded 15-character texts, case as given."""
    return name in names()
