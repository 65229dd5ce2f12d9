"""Species of the bundled library written as a Cantera YAML file: each entry's temperature
intervals with their nine coefficients (Cantera's NASA9 model), at the library's reference
pressure of 1 bar. The gases form one ideal-gas phase "gas"; condensed entries are listed
as species only (their phases need data the library does not hold, such as density)."""

from __future__ import annotations

import json

from vorel import library

REFERENCE_PRESSURE = "1 bar"


def _names(species):
    if isinstance(species, str):
        found = library.find(species)
        if not found:
            raise ValueError(f"species: {library.not_in_library(species)}")
        return [s.name for s in found]
    names = list(species or [])
    if not names:
        raise ValueError("species: name at least one species")
    return names


def _entries(names):
    by_name = {s.name: s for s in library.library()}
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


def export_cantera(species, path):
    """Writes the named species (a list of names, or a pattern as for vorel.species) to
    path as Cantera YAML; returns the names written."""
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
        lines.append(f"  note: {_q(('condensed; ' if s.condensed else '') + s.comment)}")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return [s.name for s in entries]
