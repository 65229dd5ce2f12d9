"""The property tables of a report read back as numbers, so that a result table can be held
against what the report writer printed from the same columns.

A report is read as pages (a property table with its sections); a section is a dict of
row label to the list of its columns' printed values, each a `Printed` (value and the half
unit of its last digit), or None where the column is blank or overflowed.
"""

from __future__ import annotations

import re
from dataclasses import dataclass, field

BANNER = "VOREL CHEMICAL EQUILIBRIUM ENGINE"
PAGE_HEADS = ("THEORETICAL ROCKET PERFORMANCE", "THERMODYNAMIC EQUILIBRIUM", "SHOCK WAVE PARAMETERS",
              "DETONATION PROPERTIES")
SECTION_HEADS = ("INITIAL GAS (1)", "SHOCKED GAS (2)", "SHOCKED GAS (5)", "UNBURNED GAS", "BURNED GAS",
                 "DETONATION PARAMETERS", "TRANSPORT PROPERTIES", "WITH EQUILIBRIUM REACTIONS",
                 "WITH FROZEN REACTIONS", "PERFORMANCE PARAMETERS", "MOLE FRACTIONS")
LABEL_WIDTH = 17  # a blank and the row label
NUMBER = re.compile(r"([-+]?\d*\.(\d*))\s?([-+]?\d+)?")


@dataclass
class Printed:
    value: float
    half_unit: float  # half a unit of the last digit printed

    def holds(self, x, extra=0.0):
        """x rounds to what was printed (with a relative margin `extra`)."""
        return abs(x - self.value) <= 1.001 * self.half_unit + extra * abs(self.value) + 1e-12


@dataclass
class Page:
    head: str
    sections: dict = field(default_factory=dict)  # section name ("" for the first) -> rows

    def rows(self, section=""):
        return self.sections.get(section, {})


def number(text):
    text = text.strip()
    m = NUMBER.fullmatch(text)
    if not text or not m:
        return None
    exponent = int(m.group(3)) if m.group(3) else 0
    scale = 10.0 ** exponent
    return Printed(float(m.group(1)) * scale, 0.5 * 10.0 ** -len(m.group(2)) * scale)


def values(line):
    """The printed columns of a table row (8 characters, then 9 each), or None when a
    field holds no number (the line is no table row)."""
    rest = line[LABEL_WIDTH:]
    fields = [rest[:8]] + [rest[start:start + 9] for start in range(8, len(rest), 9)]
    got = [number(f) for f in fields]
    if all(v is None for v in got) or any(v is None and f.strip() and "*" not in f for v, f in zip(got, fields)):
        return None
    return got


def runs(report):
    """The report of each run of a joined report text."""
    parts = report.split(BANNER)
    return [BANNER + p for p in parts[1:]]


def pages(report):
    out = []
    section = ""
    for line in report.splitlines():
        text = line.strip()
        if any(text.startswith(h) for h in PAGE_HEADS):
            out.append(Page(text))
            section = ""
            continue
        if not out:
            continue
        head = next((h for h in SECTION_HEADS if text.startswith(h)), None)
        if head:
            section = head
            continue
        if len(line) <= LABEL_WIDTH or not line.startswith(" ") or line[1] == " ":
            continue
        label = line[1:LABEL_WIDTH].strip()
        got = values(line)
        if got:
            out[-1].sections.setdefault(section, {})[label] = got
    return out
