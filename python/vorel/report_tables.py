"""The property tables of a report read back as numbers, to the digits the report prints.

A report is read as pages (a property table with its sections); a section is a dict of
row label to the list of its columns' printed values, each a `Printed` (value and the half
unit of its last digit), or None where the column is blank or overflowed. `tables` turns
the pages into DataFrames, one row per column of a page, with the columns of the Python
interface's tables where the report prints them (in SI units when the report is).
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
STATION_HEADS = re.compile(r"CHAMBER|THROAT|EXIT|INJECTOR|COMB END")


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
    stations: list = field(default_factory=list)  # a rocket page's column heads, lower case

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
        heads = STATION_HEADS.findall(text)
        if heads and not STATION_HEADS.sub("", text).strip() and not out[-1].stations:
            out[-1].stations = [h.lower().replace(" ", "_") for h in heads]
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


# Report rows and the table columns they print, by report section ("" the state of the
# gas; a shock's or a detonation's state sections below).
STATE_ROWS = {"P, BAR": "p_bar", "T, K": "t_K", "RHO, KG/CU M": "rho_kg_m3", "H, KJ/KG": "h_kJ_kg",
              "U, KJ/KG": "u_kJ_kg", "G, KJ/KG": "g_kJ_kg", "S, KJ/(KG)(K)": "s_kJ_kgK", "M, (1/n)": "m_g_mol",
              "MW, MOL WT": "mw_g_mol", "(dLV/dLP)t": "dlnv_dlnp_t", "(dLV/dLT)p": "dlnv_dlnt_p",
              "Cp, KJ/(KG)(K)": "cp_kJ_kgK", "GAMMAs": "gamma_s", "SON VEL,M/SEC": "son_m_s",
              "MACH NUMBER": "mach", "Pinf/P": "pinf_p", "Pinj/P": "pinj_p",
              # without siunit
              "P, ATM": "p_atm", "RHO, G/CC": "rho_g_cm3", "H, CAL/G": "h_cal_g", "U, CAL/G": "u_cal_g",
              "G, CAL/G": "g_cal_g", "S, CAL/(G)(K)": "s_cal_gK", "Cp, CAL/(G)(K)": "cp_cal_gK"}
SECTION_ROWS = {
    "TRANSPORT PROPERTIES": {"VISC,MILLIPOISE": "visc_mP"},
    "WITH EQUILIBRIUM REACTIONS": {"Cp, KJ/(KG)(K)": "cp_eq_kJ_kgK", "CONDUCTIVITY": "cond_eq_mW_cmK",
                                   "PRANDTL NUMBER": "pr_eq"},
    "WITH FROZEN REACTIONS": {"Cp, KJ/(KG)(K)": "cp_fr_kJ_kgK", "CONDUCTIVITY": "cond_fr_mW_cmK",
                              "PRANDTL NUMBER": "pr_fr"},
    "PERFORMANCE PARAMETERS": {"Ae/At": "ae_at", "CSTAR, M/SEC": "cstar_m_s", "CF": "cf",
                               "Ivac, M/SEC": "ivac_m_s", "Isp, M/SEC": "isp_m_s", "CSTAR, FT/SEC": "cstar_ft_s",
                               "Ivac,LB-SEC/LB": "ivac_lbf_s_lbm", "Isp, LB-SEC/LB": "isp_lbf_s_lbm"},
    "DETONATION PARAMETERS": {"P/P1": "p_p1", "T/T1": "t_t1", "M/M1": "m_m1", "RHO/RHO1": "rho_rho1",
                              "DET MACH NUMBER": "mach", "DET VEL,M/SEC": "det_vel_m_s"},
    "UNBURNED GAS": {"P1, BAR": "p1_bar", "T1, K": "t1_K", "H1, KJ/KG": "h1_kJ_kg", "M1, (1/n)": "m1_g_mol",
                     "GAMMA1": "gamma1", "SON VEL1,M/SEC": "son1_m_s", "P1, ATM": "p1_atm", "H1, CAL/G": "h1_cal_g"},
    "INITIAL GAS (1)": {"MACH NUMBER1": "mach1", "U1, M/SEC": "u1_m_s"},
}
# The transport rows of a report without siunit, in its units.
NOT_SI = {"cp_eq_kJ_kgK": "cp_eq_cal_gK", "cp_fr_kJ_kgK": "cp_fr_cal_gK",
          "cond_eq_mW_cmK": "cond_eq_mcal_cmKs", "cond_fr_mW_cmK": "cond_fr_mcal_cmKs"}
# The sections that hold the gas state of a page's columns, by page kind.
STATE_SECTIONS = {"SHOCK WAVE": ("SHOCKED GAS (2)", "SHOCKED GAS (5)"), "DETONATION": ("BURNED GAS",)}


def _values(rows, labels, width):
    out = {}
    for label, column in labels.items():
        printed = rows.get(label)
        if printed:
            out[column] = [p.value if p is not None else float("nan") for p in printed][:width]
    return out


def page_tables(page):
    """The DataFrames of one page: one for each state section (a shock page has the gas
    behind the incident shock and, when computed, behind the reflected one)."""
    import pandas as pd

    kind = next((k for k in STATE_SECTIONS if page.head.startswith(k)), None)
    out = []
    for state in STATE_SECTIONS.get(kind, ("",)):
        rows = page.rows(state)
        width = len(rows.get("T, K", []))
        if not width:
            continue
        columns = _values(rows, STATE_ROWS, width)
        for section, labels in SECTION_ROWS.items():
            columns.update(_values(page.rows(section), labels, width))
        if "p_atm" in columns:
            columns = {NOT_SI.get(c, c): v for c, v in columns.items()}
        for name, printed in page.rows("MOLE FRACTIONS").items():
            if len(printed) == width:  # a frozen rocket page lists its one composition once
                columns["x_" + name] = [p.value if p is not None else float("nan") for p in printed]
        table = pd.DataFrame({c: v + [float("nan")] * (width - len(v)) for c, v in columns.items()})
        table.insert(0, "page", page.head)
        if len(page.stations) == width:
            table.insert(1, "station", page.stations)
        if kind == "SHOCK WAVE":
            table.insert(1, "station", "incident" if state.endswith("(2)") else "reflected")
        out.append(table)
    return out


def tables(report):
    """The property tables of a report, one DataFrame per page (and per shocked-gas
    section of a shock page), in the order printed, with the values as printed."""
    return [t for page in pages(report) for t in page_tables(page)]
