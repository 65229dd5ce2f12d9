"""Species of the bundled library written as a Cantera YAML file: each entry's temperature
intervals with their nine coefficients (Cantera's NASA9 model), at the library's reference
pressure of 1 bar. The gases form one ideal-gas phase "gas"; each condensed entry is a
stoichiometric phase of its own, named as the species. The library holds no densities: a
condensed phase is written with no volume (molar-volume 0), so that its cp, h, s and g are
the data's at every pressure, as the engine takes them (its density reads as infinite)."""

from __future__ import annotations

import json
import warnings
from typing import TYPE_CHECKING

from vorel import library

if TYPE_CHECKING:
    from collections.abc import Sequence

REFERENCE_PRESSURE = "1 bar"


def _names(species):
    if isinstance(species, str):
        found = library.find(species)
        if not found:
            raise ValueError(f"species: {library.not_in_library(species)}")
        # a pattern's reactant entries (an enthalpy at one temperature) have no data to export
        exported = {s.name for s in found if s.intervals}
        skipped = [s.name for s in found if not s.intervals and s.name not in exported]
        if skipped:
            warnings.warn(f"export_cantera: {', '.join(skipped)} left out: reactant entries with an enthalpy at "
                          "one temperature and no coefficients", stacklevel=3)
        return list(dict.fromkeys(s.name for s in found if s.intervals))
    names = list(species or [])
    if not names:
        raise ValueError("species: name at least one species")
    return names


def _entries(names):
    by_name = {}
    for s in library.library():  # a name with a data entry and a reactant entry: the data's
        if s.name not in by_name or s.intervals and not by_name[s.name].intervals:
            by_name[s.name] = s
    out = []
    for name in names:
        entry = by_name.get(name)
        if entry is None:
            raise ValueError(f"species: {library.not_in_library(name)}")
        if not entry.intervals:
            raise ValueError(f"species: {name} is a reactant entry with an enthalpy at one temperature "
                             "and no coefficients to export")
        out.append(entry)
    return out


def _q(text):
    return json.dumps(text)  # a JSON string is a YAML string


def export_cantera(species: str | Sequence[str], path: str) -> list[str]:
    """Writes the named species (a list of names, or a pattern as for vorel.species) to
    path as Cantera YAML; returns the names written. A pattern leaves out the reactant
    entries it matches, with a warning; a reactant entry named in a list is an error."""
    entries = _entries(_names(species))
    gases = [s for s in entries if not s.condensed]
    lines = ["description: species of the vorel bundled library (NASA9 polynomials, 1 bar reference)", ""]
    if gases:
        lines += ["phases:",
                  "- name: gas",
                  "  thermo: ideal-gas",
                  f"  elements: [{', '.join(dict.fromkeys(sym for s in gases for sym, _ in s.formula))}]",
                  f"  species: [{', '.join(_q(s.name) for s in gases)}]",
                  "  state: {T: 300.0, P: 1 bar}", ""]
    condensed = [s for s in entries if s.condensed]
    if condensed and not gases:
        lines += ["phases:"]
    for s in condensed:
        lines += [f"- name: {_q(s.name)}",
                  "  thermo: fixed-stoichiometry",
                  f"  elements: [{', '.join(sym for sym, _ in s.formula)}]",
                  f"  species: [{_q(s.name)}]",
                  "  state: {T: 300.0, P: 1 bar}", ""]
    lines += ["species:"]
    for s in entries:
        composition = ", ".join(f"{sym}: {count:.10g}" for sym, count in s.formula)
        ranges = [s.intervals[0][0]] + [hi for _, hi, _ in s.intervals]
        lines += [f"- name: {_q(s.name)}",
                  f"  composition: {{{composition}}}",
                  "  thermo:",
                  "    model: NASA9",
                  f"    temperature-ranges: [{', '.join(repr(float(t)) for t in ranges)}]",
                  f"    reference-pressure: {REFERENCE_PRESSURE}",
                  "    data:"]
        for _, _, coefficients in s.intervals:
            lines.append(f"    - [{', '.join(repr(float(c)) for c in coefficients)}]")
        if s.condensed:
            lines += ["  equation-of-state:", "    model: constant-volume", "    molar-volume: 0.0"]
        lines.append(f"  note: {_q(('condensed; ' if s.condensed else '') + s.comment)}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return [s.name for s in entries]
