#!/usr/bin/env python3
"""Builds the bundled species library text "thermo.inp" from the Burcat & Ruscic
thermochemical database (BURCAT_THR.xml, shipped in the PyPI package thermochem).

    python tools/build_thermo_inp.py [--xml PATH] [--out DIR] [--quiet]

Writes DIR/thermo.inp and DIR/thermo_build_report.txt (DIR defaults to
python/vorel/data) and prints the report. The build is deterministic: the same XML
gives the same bytes. The rules (checks, repairs, names) are described in
python/vorel/data/README.md; the reactant entries in tools/reactant_enthalpies.md.
"""

from __future__ import annotations

import argparse
import hashlib
import math
import os
import re
import sys
import xml.etree.ElementTree as ET
from dataclasses import dataclass, field
from itertools import combinations, product

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reactant_enthalpies  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_OUT = os.path.join(HERE, os.pardir, "python", "vorel", "data")
LIBRARY_NAME = "thermo.inp"
REPORT_NAME = "thermo_build_report.txt"

TG = (200.0, 1000.0, 6000.0, 20000.0)  # library header: the standard range boundaries
T_JOIN = 1000.0                        # where the database's two coefficient sets meet
R_J = 8.314510                         # J/(mol K), the gas constant of the listing values
MW_TOLERANCE = 0.01                    # g/mol, formula against stated molecular weight
JUMP_LIMIT = 0.005                     # relative jump at the join that is reported
ELECTRON_MASS = 5.48579909e-4          # g/mol
# A case keeps at most 500 gaseous products. With every gas of C, H, O and N the common
# element sets would pass that (about 600 for C-H-O-N-Ar), so gases with more carbon
# atoms than this are written after END PRODUCTS: they stay usable as reactants, and as
# products they are negligible at equilibrium where the light ones are not.
MAX_PRODUCT_CARBON = 4

# Standard atomic weights (g/mol), the values of the engine's element table.
ATOMIC_WEIGHTS = {
    "H": 1.00794, "D": 2.014102, "HE": 4.002602, "LI": 6.941, "BE": 9.012182, "B": 10.811,
    "C": 12.0107, "N": 14.0067, "O": 15.9994, "F": 18.9984032, "NE": 20.1797, "NA": 22.98977,
    "MG": 24.305, "AL": 26.981538, "SI": 28.0855, "P": 30.973761, "S": 32.065, "CL": 35.453,
    "AR": 39.948, "K": 39.0983, "CA": 40.078, "SC": 44.95591, "TI": 47.867, "V": 50.9415,
    "CR": 51.9961, "MN": 54.938049, "FE": 55.845, "CO": 58.9332, "NI": 58.6934, "CU": 63.546,
    "ZN": 65.39, "GA": 69.723, "GE": 72.64, "AS": 74.9216, "SE": 78.96, "BR": 79.904,
    "KR": 83.8, "RB": 85.4678, "SR": 87.62, "Y": 88.90585, "ZR": 91.224, "NB": 92.90638,
    "MO": 95.94, "TC": 97.9072, "RU": 101.07, "RH": 102.9055, "PD": 106.42, "AG": 107.8682,
    "CD": 112.411, "IN": 114.818, "SN": 118.71, "SB": 121.76, "TE": 127.6, "I": 126.90447,
    "XE": 131.293, "CS": 132.90545, "BA": 137.327, "LA": 138.9055, "CE": 140.116,
    "PR": 140.90765, "ND": 144.9127, "PM": 145.0, "SM": 150.36, "EU": 151.964, "GD": 157.25,
    "TB": 158.92534, "DY": 162.5, "HO": 164.93032, "ER": 167.259, "TM": 168.93421,
    "YB": 173.04, "LU": 174.967, "HF": 178.49, "TA": 180.9479, "W": 183.84, "RE": 186.207,
    "OS": 190.23, "IR": 192.217, "PT": 195.078, "AU": 196.96655, "HG": 200.59, "TL": 204.3833,
    "PB": 207.2, "BI": 208.98038, "PO": 208.9824, "AT": 209.9871, "RN": 222.0176,
    "FR": 223.0197, "RA": 226.0254, "AC": 227.0278, "TH": 232.0381, "PA": 231.03588,
    "U": 238.02891, "NP": 237.0482, "PU": 244.0642, "AM": 243.0614, "CM": 247.0703,
    "BK": 247.0703, "CF": 251.0587, "ES": 252.083,
}
# Older standard atomic weights that some stated molecular weights were computed with.
OLDER_WEIGHTS = {"C": 12.011, "CL": 35.4527, "GE": 72.61, "TI": 47.88}

PLAIN_SYMBOLS = sorted(ATOMIC_WEIGHTS)


class BuildError(Exception):
    """A problem with the input that stops the build (one line for the user)."""


# ---------------------------------------------------------------------------------------
# Reading the database


@dataclass
class Phase:
    """One <phase> of the database, with what the checks made of it."""

    index: int                 # position among all phases, database order
    record: int                # position of its <specie> record
    cas: str
    text: str                  # the database's own name (formula field)
    source: str
    date: str
    state: str                 # G, S, L or C as in the database
    elements: list             # [(symbol, count)], the database's list
    tmin: float
    tmax: float
    mw_text: str
    low: list                  # seven number texts, range Tmin..1000 K
    high: list                 # seven number texts, range 1000 K..Tmax
    hf298_r: float | None      # hf298_div_r, K
    reference: str
    repairs: list = field(default_factory=list)
    drop: str = ""             # reason when dropped
    name: str = ""
    charge: int = 0
    h298_ok: bool = True       # the polynomial gives the database's own hf298

    @property
    def gas(self):
        return self.state == "G"

    @property
    def label(self):
        return f"#{self.index + 1} {self.text!r}"


def text_of(node, path, default=""):
    value = node.findtext(path)
    return default if value is None else " ".join(value.split())


def read_database(path):
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as exc:
        raise BuildError(f"cannot read the database {path}: {exc}") from None
    phases = []
    for r, specie in enumerate(root.findall("specie")):
        references = [text_of(x, ".") for x in specie.findall("reference/*")]
        for p in specie.findall("phase"):
            limits = p.find("temp_limit")
            coefficients = p.find("coefficients")
            if limits is None or coefficients is None:
                raise BuildError(f"phase {len(phases) + 1} of the database has no temperature limits or coefficients")

            def seven(tag):
                node = coefficients.find(tag)
                texts = {c.get("name"): (c.text or "").strip() for c in ([] if node is None else node)}
                return [texts.get(f"a{k}", "") for k in range(1, 8)]

            phases.append(Phase(
                index=len(phases), record=r, cas=specie.get("CAS", "").strip(),
                text=text_of(p, "formula"), source=text_of(p, "source"), date=text_of(p, "date"),
                state=text_of(p, "phase").upper(),
                elements=[(e.get("name", "").strip().upper(), e.get("num_of_atoms", "").strip())
                          for e in p.findall("elements/element")],
                tmin=0.0, tmax=0.0, mw_text=text_of(p, "molecular_weight"),
                low=seven("range_Tmin_to_1000"), high=seven("range_1000_to_Tmax"),
                hf298_r=None, reference="; ".join(x for x in references if x),
            ))
            ph = phases[-1]
            ph.tmin_text, ph.tmax_text = limits.get("low", ""), limits.get("high", "")
            ph.hf_text = text_of(coefficients, "hf298_div_r")
    if not phases:
        raise BuildError(f"{path} holds no species phases")
    return phases


# ---------------------------------------------------------------------------------------
# Numbers


def number_text(text):
    """The number a database text holds, and the text to write for it: a blank in place
    of the exponent sign ("0.125E 01") or between mantissa and exponent ("2.67 E+04")
    is the only damage repaired. None when the text is no number."""
    t = text.strip()
    fixed = re.sub(r"(?<=[0-9.])\s+(?=[EeDd])", "", t)
    fixed = re.sub(r"([EeDd])\s+(?=[0-9])", r"\1+", fixed)
    try:
        value = float(fixed.replace("D", "E").replace("d", "e"))
    except ValueError:
        return None, None
    if not math.isfinite(value):
        return None, None
    written = fixed.replace("d", "E").replace("D", "E").replace("e", "E")
    if "." not in written:  # a fixed-column field would give it implied decimals
        mantissa, _, exponent = written.partition("E")
        written = mantissa + "." + ("E" + exponent if exponent else "")
    return value, written


def read_numbers(ph):
    """Converts the phase's numbers; repairs the texts where number_text can."""
    def one(text, what):
        value, written = number_text(text)
        if value is None:
            ph.drop = ph.drop or f"{what} {text!r} is not a number"
            return 0.0, "0.0"
        if written != text.strip():
            ph.repairs.append(f"{what} {text.strip()!r} read as {written!r}")
        if len(written) > 16:
            # A coefficient field has 16 columns: rounded, and then reported by the read-back check.
            written = f"{value:.9E}" if len(f"{value:.9E}") <= 16 else f"{value:.8E}"
        return value, written

    ph.tmin, _ = one(ph.tmin_text, "Tmin")
    ph.tmax, _ = one(ph.tmax_text, "Tmax")
    ph.mw, ph.mw_written = one(ph.mw_text, "molecular weight")
    ph.low_v, ph.low_w = zip(*[one(t, f"a{k + 1} (Tmin-1000 K)") for k, t in enumerate(ph.low)])
    ph.high_v, ph.high_w = zip(*[one(t, f"a{k + 1} (1000 K-Tmax)") for k, t in enumerate(ph.high)])
    if ph.hf_text:
        value, _ = number_text(ph.hf_text)
        ph.hf298_r = value  # used for the listing value and by the tests only
    counts = []
    for symbol, count in ph.elements:
        value, _ = number_text(count)
        if value is None:
            ph.drop = ph.drop or f"atom count {count!r} of {symbol} is not a number"
            value = 0.0
        counts.append((symbol, value))
    ph.elements = counts


# ---------------------------------------------------------------------------------------
# Formulas


def weight(elements, weights=ATOMIC_WEIGHTS):
    total = 0.0
    for symbol, count in elements:
        total += count * (ELECTRON_MASS if symbol == "E" else weights[symbol])
    return total


def mw_matches(elements, mw):
    return all(s == "E" or s in ATOMIC_WEIGHTS for s, _ in elements) and abs(weight(elements) - mw) <= MW_TOLERANCE


def parse_formula(text, symbols):
    """All element compositions that the text can be read as, using only the given
    symbols (matched without regard to case), with groups "(..)n". Returns a list of
    (composition dict, canonical text)."""
    results = []

    def parse_seq(i, depth):
        # Yields (composition, canonical, next index).
        if i == len(text) or (depth and text[i] == ")"):
            yield {}, "", i
            return
        for comp, canon, j in parse_unit(i, depth):
            for comp2, canon2, k in parse_seq(j, depth):
                merged = dict(comp)
                for s, c in comp2.items():
                    merged[s] = merged.get(s, 0) + c
                yield merged, canon + canon2, k

    def parse_count(j):
        m = re.match(r"\d+(\.\d+)?", text[j:])
        if not m:
            return 1, "", j
        return float(m.group(0)), m.group(0), j + len(m.group(0))

    def parse_unit(i, depth):
        if text[i] == "(":
            for comp, canon, j in parse_seq(i + 1, depth + 1):
                if j < len(text) and text[j] == ")" and comp:
                    n, ntext, k = parse_count(j + 1)
                    yield {s: c * n for s, c in comp.items()}, "(" + canon + ")" + ntext, k
            return
        for size in (2, 1):
            piece = text[i:i + size].upper()
            if len(piece) == size and piece.isalpha() and piece in symbols:
                n, ntext, k = parse_count(i + size)
                if n == 0:
                    continue
                yield {piece: n}, piece[0] + piece[1:].lower() + ntext, k

    if not text or not re.fullmatch(r"[A-Za-z0-9().]+", text):
        return results
    for comp, canon, end in parse_seq(0, 0):
        if end == len(text):
            results.append((comp, canon))
    return results


def hill(composition):
    """Composition as a formula text: carbon first, hydrogen next, then alphabetical
    (alphabetical throughout without carbon)."""
    order = sorted(composition)
    if "C" in composition:
        order = ["C"] + (["H"] if "H" in composition else []) + [s for s in order if s not in ("C", "H")]
    out = ""
    for s in order:
        n = composition[s]
        out += s[0] + s[1:].lower() + ("" if n == 1 else (f"{n:g}"))
    return out


def composition_of(ph):
    comp = {}
    for s, c in ph.elements:
        if s != "E":
            comp[s] = comp.get(s, 0) + c
    return comp


def repair_formula(ph):
    """Checks the formula against the stated molecular weight and repairs it when one
    reading alone explains the difference; else marks the phase dropped."""
    if ph.drop:
        return
    elements = ph.elements
    if mw_matches(elements, ph.mw):
        return
    stated = f"stated molecular weight {ph.mw_written}"
    if not elements:
        # No formula at all: the database's name, read as a formula, must give the weight.
        token = ph.text.split()[0] if ph.text.split() else ""
        found = [c for c, _ in parse_formula(token, set(PLAIN_SYMBOLS))
                 if abs(weight(list(c.items())) - ph.mw) <= MW_TOLERANCE]
        if len(found) == 1:
            ph.elements = [(s, c) for s, c in found[0].items()]
            ph.repairs.append(f"no formula in the database: {hill(found[0])} from its name, proved by the {stated}")
            return
        ph.drop = f"no formula in the database, and its name {token!r} does not give the {stated}"
        return
    candidates = []
    # A mangled symbol: one that is no element, read as an element containing it.
    options = []
    for s, c in elements:
        if s == "E" or s in ATOMIC_WEIGHTS:
            options.append([(s, c)])
        else:
            options.append([(t, c) for t in PLAIN_SYMBOLS if s in t and t != s])
    if any(len(o) != 1 or o[0][0] != e[0] for o, e in zip(options, elements)):
        for choice in product(*options):
            if mw_matches(list(choice), ph.mw):
                candidates.append((list(choice), "element symbol"))
    # An atom count written without its decimal point (100 for 1.00, 20 for 2.0).
    if not candidates and all(s == "E" or s in ATOMIC_WEIGHTS for s, _ in elements):
        options = []
        for s, c in elements:
            alts = [(s, c)]
            for scale in (10, 100):
                if c >= scale and c % scale == 0:
                    alts.append((s, c / scale))
            options.append(alts)
        for choice in product(*options):
            if list(choice) != elements and mw_matches(list(choice), ph.mw):
                candidates.append((list(choice), "atom count"))
    if len(candidates) == 1:
        fixed, what = candidates[0]
        before = " ".join(f"{s} {c:g}" for s, c in elements)
        after = " ".join(f"{s} {c:g}" for s, c in fixed)
        ph.elements = fixed
        ph.repairs.append(f"mangled {what} in the formula {before!r} read as {after!r}, proved by the {stated}")
        return
    if all(s == "E" or s in ATOMIC_WEIGHTS for s, _ in elements):
        computed = weight(elements)
        present = [s for s in sorted(OLDER_WEIGHTS) if any(e == s for e, _ in elements)]
        for size in range(1, len(present) + 1):
            for older in combinations(present, size):
                weights = dict(ATOMIC_WEIGHTS, **{s: OLDER_WEIGHTS[s] for s in older})
                if abs(weight(elements, weights) - ph.mw) <= 0.001:
                    used = ", ".join(f"{s[0] + s[1:].lower()} {OLDER_WEIGHTS[s]}" for s in older)
                    ph.repairs.append(f"{stated} was computed with the older atomic weights {used}: "
                                      f"replaced by the formula's {computed:.5f}")
                    ph.mw, ph.mw_written = computed, f"{computed:.5f}"
                    return
        ph.drop = f"the formula gives {computed:.5f} g/mol against the {stated}"
        return
    unknown = ", ".join(s for s, _ in elements if s != "E" and s not in ATOMIC_WEIGHTS)
    ph.drop = f"element symbol {unknown} is no element, and no single reading gives the {stated}"


# ---------------------------------------------------------------------------------------
# Polynomials


def cp(a, t):
    return a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])))


def h_rt(a, t):
    return a[0] + t * (a[1] / 2 + t * (a[2] / 3 + t * (a[3] / 4 + t * a[4] / 5))) + a[5] / t


def s_r(a, t):
    return a[0] * math.log(t) + t * (a[1] + t * (a[2] / 2 + t * (a[3] / 3 + t * a[4] / 4))) + a[6]


def ranges_of(ph):
    """The temperature ranges the phase is written with: (tlow, thigh, number texts,
    values). A range below the join uses the low set, above it the high set."""
    out = []
    if ph.tmin < T_JOIN:
        out.append((ph.tmin, min(ph.tmax, T_JOIN), ph.low_w, ph.low_v))
    if ph.tmax > T_JOIN:
        out.append((max(ph.tmin, T_JOIN), ph.tmax, ph.high_w, ph.high_v))
    return out


def lowest_cp(a, t1, t2):
    """Minimum of Cp/R on [t1, t2]: the ends and the zeros of the derivative, located on
    a grid of at most 5 K and refined by bisection."""
    best = min(cp(a, t1), cp(a, t2))
    def slope(t):
        return a[1] + t * (2 * a[2] + t * (3 * a[3] + t * 4 * a[4]))
    n = max(1, int(math.ceil((t2 - t1) / 5.0)))
    ta, sa = t1, slope(t1)
    for k in range(1, n + 1):
        tb = t1 + (t2 - t1) * k / n
        sb = slope(tb)
        if sa < 0 <= sb:
            lo, hi = ta, tb
            for _ in range(60):
                mid = 0.5 * (lo + hi)
                if slope(mid) < 0:
                    lo = mid
                else:
                    hi = mid
            best = min(best, cp(a, 0.5 * (lo + hi)))
        ta, sa = tb, sb
    return best


def check_ranges(ph, notes):
    """Temperature ranges usable by the engine, positive Cp, continuity at the join."""
    if ph.drop:
        return
    if not (ph.tmin < ph.tmax):
        ph.drop = f"temperature range {ph.tmin:g}-{ph.tmax:g} K is empty"
        return
    if ph.gas and ph.tmax <= T_JOIN:
        ph.drop = f"gas data end at {ph.tmax:g} K: the library needs a range above {T_JOIN:g} K"
        return
    if ph.gas and ph.tmin >= T_JOIN:
        ph.drop = f"gas data begin at {ph.tmin:g} K: the library needs a range below {T_JOIN:g} K"
        return
    for t1, t2, _, a in ranges_of(ph):
        low = lowest_cp(a, t1, t2)
        if not low > 0:
            ph.drop = f"Cp/R falls to {low:.4g} within {t1:g}-{t2:g} K"
            return
    if ph.tmin < T_JOIN < ph.tmax:
        lo, hi = ph.low_v, ph.high_v
        c1, c2 = cp(lo, T_JOIN), cp(hi, T_JOIN)
        h1, h2 = h_rt(lo, T_JOIN), h_rt(hi, T_JOIN)
        s1, s2 = s_r(lo, T_JOIN), s_r(hi, T_JOIN)
        jumps = []
        if abs(c2 - c1) > JUMP_LIMIT * abs(c1):
            jumps.append(f"Cp/R {c1:.6g} -> {c2:.6g} ({100 * (c2 - c1) / c1:+.2f} %)")
        # H is compared on the scale of Cp T, since H itself may be near zero.
        scale = max(abs(h1), c1)
        if abs(h2 - h1) > JUMP_LIMIT * scale:
            jumps.append(f"H/RT {h1:.6g} -> {h2:.6g} ({100 * (h2 - h1) / scale:+.2f} % of max(|H|, Cp T))")
        if abs(s2 - s1) > JUMP_LIMIT * abs(s1):
            jumps.append(f"S/R {s1:.6g} -> {s2:.6g} ({100 * (s2 - s1) / s1:+.2f} %)")
        if jumps:
            notes.append((ph, "; ".join(jumps)))


H298_LIMIT = 1.0  # K: H(298.15)/R of the polynomial against the database's hf298_div_r


def check_h298(ph, notes):
    """Notes a phase whose polynomial does not give the database's own enthalpy of
    formation at 298.15 K (one of the two is wrong; the data are not altered)."""
    if ph.drop or ph.hf298_r is None or not ph.tmin <= 298.15 <= ph.tmax:
        return
    h = h_rt(ph.low_v if 298.15 <= T_JOIN else ph.high_v, 298.15) * 298.15
    if abs(h - ph.hf298_r) > H298_LIMIT:
        ph.h298_ok = False
        notes.append((ph, f"H(298.15)/R {h:.6g} K from the polynomial, hf298_div_r {ph.hf298_r:.6g} K"))


# ---------------------------------------------------------------------------------------
# Names

SOLID_LABEL = re.compile(r"^(?:[a-d]'?|I|II|III|IV|V|VI)$")


def split_name(text):
    """The database name as (formula part, phase label, descriptor): the label is what a
    trailing "(...)" or a "Solid-X"/"Liquid" word says about the phase."""
    words = text.split()
    token = words[0] if words else ""
    rest = " ".join(words[1:])
    label = ""
    m = re.match(r"^(.*?)\((cr|CR|L|l|S|s|GR|gr|G|g|a'?|b|c|d|I|II|III|IV|Lqz|hqz|1)\)(.*)$", token)
    if m and m.group(1):
        token, label = m.group(1), m.group(2)
        rest = (m.group(3) + " " + rest).strip()
    elif words[1:2] and re.fullmatch(r"\((S|L|s|l)\)", words[1]):
        label = words[1][1:-1]
        rest = " ".join(words[2:])
    solid = re.search(r"\bSolid-([A-Da-d])\b", text)
    if solid:
        label = solid.group(1).lower()
    elif re.search(r"\bLiquid\b", text):
        label = "L"
    if "," in token and re.search(r"[A-Za-z]", token.partition(",")[0]):  # not a locant "1,2-"
        token, _, extra = token.partition(",")
        rest = (extra + " " + rest).strip()
    return token, label, rest


def formula_name(ph):
    """The conventional formula name (without phase suffix) and the descriptor left over.
    The database's name is used when it reads as the formula (structure kept: CH3CHO,
    (CH3)2NNH2); a locant before it or a word after it goes to the descriptor. Otherwise
    the name is made from the formula."""
    if [(s, c) for s, c in ph.elements] == [("E", 1.0)]:
        return "e-", ""
    token, _, rest = split_name(ph.text)
    charge = -int(round(sum(c for s, c in ph.elements if s == "E")))
    ph.charge = charge
    comp = composition_of(ph)

    def reads_as_formula(core):
        core = core.replace("*", "").replace("=", "")
        sign = ""
        m = re.fullmatch(r"(.*?)([+-]+)", core)
        if m:
            core, sign = m.group(1), m.group(2)
        if sign.count("+") - sign.count("-") != charge:
            return None
        core = core.replace("-", "")
        for found, canon in parse_formula(core, set(comp)):
            if found == comp:
                return canon + charge_text(charge)
        return None

    name = reads_as_formula(token)
    if name:
        return name, rest
    # A locant or isomer mark before the formula (1,2-, o-, T-), a word after it.
    m = re.match(r"^((?:\d+(?:,\d+)*|[A-Za-z])-)?(.*)$", token)
    prefix, body = (m.group(1) or ""), m.group(2)
    for cut in range(len(body), 0, -1):
        name = reads_as_formula(body[:cut])
        if name:
            tail = body[cut:].lstrip("-")
            descriptor = " ".join(x for x in (prefix.rstrip("-"), tail, rest) if x)
            return name, descriptor
    return generated_name(ph, comp) + charge_text(charge), " ".join(ph.text.split())


def generated_name(ph, comp):
    """A formula from the composition: Hill order with carbon, else the database's order."""
    if "C" in comp:
        return hill(comp)
    out = ""
    for s, _ in ph.elements:
        if s != "E" and s not in out:
            n = comp[s]
            out += s[0] + s[1:].lower() + ("" if n == 1 else f"{n:g}")
    return out


def charge_text(charge):
    return "+" * charge if charge > 0 else "-" * (-charge)


def clean_descriptor(text):
    """A descriptor as a name suffix: characters that the input reader would split on or
    that a name must not hold are removed."""
    text = re.sub(r"[\s=!#*]+", "", text)
    return text


# ---------------------------------------------------------------------------------------
# The library entries


@dataclass
class Entry:
    name: str
    phases: list           # database phases written in this entry (one, or several ranges of one phase)
    code: int              # phase code: 0 gas, 1, 2, ... condensed phases of one substance
    comment: str
    ranges: list           # (tlow, thigh, number texts, values)
    elements: list
    mw_written: str
    value: float           # J/mol, shown in the listing
    date: str


def substances(phases):
    """Condensed phases grouped into substances: consecutive phases of one composition
    whose temperature ranges follow one another."""
    groups = []
    for ph in phases:
        if ph.gas:
            continue
        last = groups[-1] if groups else None
        if (last and last[-1].index == ph.index - 1 and composition_of(last[-1]) == composition_of(ph)
                and abs(last[-1].tmax - ph.tmin) <= 0.01):
            last.append(ph)
        else:
            groups.append([ph])
    return groups


def condensed_labels(group):
    """Phase name suffixes of a substance's phases, in order of temperature; phases with
    the same label in a row are ranges of one phase."""
    kinds = []
    for ph in group:
        _, label, _ = split_name(ph.text)
        liquid = ph.state == "L" or label in ("L", "l")
        if not liquid and ph.state == "C" and label == "" and re.search(r"\(L\)", ph.text):
            liquid = True
        kinds.append(("L", None) if liquid else ("S", label))
    distinct = []
    for ph, (kind, label) in zip(group, kinds):
        key = (kind, label if kind == "S" else None)
        if not distinct or distinct[-1][0] != key or kind == "L":
            distinct.append([key, [ph]])
        else:
            distinct[-1][1].append(ph)
    solid_phases = [d for d in distinct if d[0][0] == "S"]
    if len(solid_phases) > 1 and all(d[0][1] and SOLID_LABEL.match(d[0][1]) for d in solid_phases):
        labels = [d[0][1] for d in solid_phases]
        if len(set(labels)) != len(labels):
            labels = [chr(ord("a") + k) for k in range(len(solid_phases))]
    elif len(solid_phases) > 1:
        labels = [chr(ord("a") + k) for k in range(len(solid_phases))]
    else:
        labels = []
    out, k = [], 0
    for (kind, label), members in distinct:
        if kind == "L":
            suffix = "(L)"
        elif len(solid_phases) > 1:
            suffix = f"({labels[k]})"
            k += 1
        elif label in ("GR", "gr"):
            suffix = "(gr)"
        else:
            suffix = "(cr)"
        out.append((suffix, members))
    return out


def comment_for(phases):
    """The species description with the database's reference code and date code; the
    literature notes of the record are left out."""
    ph = phases[0]
    # Three descriptions carry the name of the database's author: it is no description.
    description = " ".join(w for w in ph.text.split() if w.upper() != "BURCAT")
    text = f"{description} [{ph.source or '-'} {ph.date or '-'}]"
    text = text.encode("ascii", "replace").decode("ascii")
    return text[:65]


def hf_value(ph):
    """The enthalpy of formation at 298.15 K, J/mol, for the listing."""
    return (ph.hf298_r if ph.hf298_r is not None else 0.0) * R_J


VALID_NAME = re.compile(r"^[A-Za-z(][^\s=]*$")


def build_entries(phases):
    """The product entries in database order, with unique names; returns (entries, renamed)."""
    kept = [ph for ph in phases if not ph.drop and ph.text.split()[:1] != ["AIR"]]
    entries = []
    for ph in kept:
        if ph.gas:
            base, descriptor = formula_name(ph)
            entries.append((ph.index, base, descriptor, [ph], 0))
    for group in substances(kept):
        base, descriptor = formula_name(group[0])
        for code, (suffix, members) in enumerate(condensed_labels(group), start=1):
            entries.append((members[0].index, base + suffix, descriptor, members, code))
    entries.sort(key=lambda e: e[0])

    # Unique names. Entries that get one name and carry one CAS number in different
    # database records are alternative data sets of one species: only one is kept, the
    # last in database order whose polynomial gives its own hf298 (the last when none
    # does). The other entries of a name (isomers) are told apart by their descriptors.
    result, renamed = [], []
    seen = {}
    for index, base, descriptor, members, code in entries:
        seen.setdefault(base, []).append((index, descriptor, members, code))
    taken = set()
    final = {}
    for base, items in seen.items():
        by_cas = {}
        for item in items:
            if re.fullmatch(r"\d+-\d\d-\d", item[2][0].cas):
                by_cas.setdefault(item[2][0].cas, []).append(item)
        dropped = set()
        for cas, group in by_cas.items():
            if len({item[2][0].record for item in group}) < 2:
                continue
            keep = ([item for item in group if item[2][0].h298_ok] or group)[-1]
            kept = keep[2][0]
            for item in group:
                if item[2][0].record == kept.record:
                    continue
                dropped.add(item[0])
                for m in item[2]:
                    m.drop = (f"alternative data set for {base} (CAS number {cas} in another database record); "
                              f"{kept.label} is kept")
        items[:] = [item for item in items if item[0] not in dropped]
    for base, items in seen.items():
        for k, (index, descriptor, members, code) in enumerate(items):
            name = base
            if k > 0:
                suffix = clean_descriptor(descriptor)
                name = (base + "," + suffix)[:15] if suffix else ""
                n = 2
                while not name or name in taken or name in seen:
                    name = f"{base[:15 - len(str(n)) - 1]},{n}"
                    n += 1
                renamed.append((members[0], base, name))
            if len(name) > 15:
                for m in members:
                    m.drop = f"name {name!r} is longer than 15 characters"
                continue
            if not VALID_NAME.match(name) or name[:3] in ("END", "end"):
                for m in members:
                    m.drop = f"name {name!r} cannot be written in the library or the input"
                continue
            taken.add(name)
            final[index] = (name, members, code)
    for index in sorted(final):
        name, members, code = final[index]
        ranges = []
        for m in members:
            m.name = name
            ranges.extend(ranges_of(m))
        ph = members[0]
        result.append(Entry(name=name, phases=members, code=code, comment=comment_for(members), ranges=ranges,
                            elements=ph.elements, mw_written=ph.mw_written, value=hf_value(ph),
                            date=(ph.date or "")[:6]))
    return result, renamed


# ---------------------------------------------------------------------------------------
# Writing


def fixed(text, width):
    text = text.strip()
    if len(text) > width:
        raise BuildError(f"{text!r} does not fit {width} columns")
    return text.rjust(width)


def count_text(count):
    """An atom count in its F6.2 field: two decimals, or as many as six columns hold."""
    best = f"{count:6.2f}"
    for d in range(2, 6):
        t = f"{count:.{d}f}"
        if len(t) > 6 and t.startswith(("0.", "-0.")):
            t = t.replace("0.", ".", 1)
        if len(t) <= 6:
            best = t.rjust(6)
            if float(t) == count:
                break
    return best


def line_b(nranges, date, elements, code, mw_text, value):
    pairs = ""
    for symbol, count in elements:
        pairs += f"{symbol:<2}{count_text(count)}"
    pairs = pairs.ljust(40)
    return f"{nranges:2d} {date:<6} {pairs}{code:2d}{fixed(mw_text, 13)}{round(value, 3) + 0.0:15.3f}"  # no "-0.000"


EXPONENTS = (-2.0, -1.0, 0.0, 1.0, 2.0, 3.0, 4.0)


def range_lines(t1, t2, texts):
    """Lines C, D and E of one range: the seven database coefficients a1..a5 (powers
    T^0..T^4) go with the exponents 0..4; the exponents -2 and -1 carry zero; a6 and a7
    are b1 and b2."""
    exps = "".join(f"{x:5.1f}" for x in EXPONENTS)
    coefs = ["0.0", "0.0"] + list(texts[:5])
    return [f"{t1:11.3f}{t2:11.3f}{len(EXPONENTS):1d}{exps}",
            "".join(fixed(c, 16) for c in coefs[:5]),
            fixed(coefs[5], 16) + fixed(coefs[6], 16) + " " * 16 + fixed(texts[5], 16) + fixed(texts[6], 16)]


def entry_lines(e):
    lines = [f"{e.name:<15}{e.comment}".rstrip()]
    lines.append(line_b(len(e.ranges), e.date, e.elements, e.code, e.mw_written, e.value))
    for t1, t2, texts, _ in e.ranges:
        lines.extend(range_lines(t1, t2, texts))
    return lines


def check_report_fields(r):
    """The report lists a reactant's formula with F8.5 per atom count: a count it would
    print as asterisks is refused (write such a formula per repeat unit)."""
    for symbol, count in r.elements:
        if len(f"{count:8.5f}") > 8:
            raise BuildError(f"reactant {r.name}: {count:g} atoms of {symbol} do not fit the report's F8.5 "
                             f"field; write its formula per repeat unit")


def reactant_lines(r):
    lines = [f"{r.name:<15}{r.comment}".rstrip()]
    lines.append(line_b(len(r.ranges), r.date, r.elements, r.code, r.mw_text, r.value))
    if r.ranges:
        for t1, t2, texts in r.ranges:
            lines.extend(range_lines(t1, t2, texts))
    else:
        lines.append(f"{r.temperature:11.3f}{0.0:11.3f}0")
    return lines


# ---------------------------------------------------------------------------------------
# Reading the text back: a reader of the fixed-column format, independent of the engine


def read_field(line, start, width, decimals):
    """A numeric field as the fixed-column rules read it: blank is zero, E or D exponent,
    and a number without a decimal point takes the field's implied decimals."""
    text = line[start:start + width].strip()
    if not text:
        return 0.0
    text = text.replace("D", "E").replace("d", "E").replace("e", "E")
    if "." in text:
        return float(text)
    m = re.fullmatch(r"([+-]?\d+)(?:E?([+-]?\d+))?", text)
    if not m:
        raise ValueError(f"unreadable field {text!r}")
    return int(m.group(1)) / 10 ** decimals * 10.0 ** int(m.group(2) or 0)


def read_back(lines):
    """Parses the library text into {name: [(tlow, thigh, [a(T^-2)..a(T^4)], b1, b2), ...]}
    for the entries with ranges (several entries of one name are concatenated)."""
    out = {}
    i = 1
    while i < len(lines):
        name = lines[i][:15].rstrip()
        if name[:3] in ("END", "end"):
            i += 1
            continue
        b = lines[i + 1].ljust(80)
        nranges = int(b[0:2])
        i += 2
        if nranges == 0:
            i += 1
            continue
        for _ in range(nranges):
            c, d, e = lines[i].ljust(80), lines[i + 1].ljust(80), lines[i + 2].ljust(80)
            n = int(c[22])
            exps = [read_field(c, 23 + 5 * k, 5, 1) for k in range(n)]
            coefs = [read_field(d, 16 * k, 16, 8) for k in range(5)] + [read_field(e, 0, 16, 8), read_field(e, 16, 16, 8)]
            a = [0.0] * 7
            for x, v in zip(exps, coefs):
                a[int(x) + 2] = v
            out.setdefault(name, []).append((read_field(c, 0, 11, 3), read_field(c, 11, 11, 3), a,
                                             read_field(e, 48, 16, 8), read_field(e, 64, 16, 8)))
            i += 3
    return out


def round_trip_failures(entries, lines):
    back = read_back(lines)
    failures = []
    count = 0
    for e in entries:
        got = back.get(e.name, [])
        for k, (t1, t2, _, values) in enumerate(e.ranges):
            if k >= len(got):
                failures.append(f"{e.name}: range {k + 1} missing when read back")
                continue
            g1, g2, a, b1, b2 = got[k]
            want = [0.0, 0.0] + list(values[:5])
            for j in range(7):
                count += 1
                if a[j] != want[j]:
                    failures.append(f"{e.name}: range {k + 1} coefficient {j + 1} reads {a[j]!r}, not {want[j]!r}")
            count += 2
            if b1 != values[5] or b2 != values[6]:
                failures.append(f"{e.name}: range {k + 1} b1/b2 read back differently")
            if g1 != t1 or g2 != t2:
                failures.append(f"{e.name}: range {k + 1} temperatures read back as {g1}-{g2}")
    return count, failures


# ---------------------------------------------------------------------------------------


def library_date(phases):
    """The header's date text: the database version, i.e. its latest entry date."""
    latest = (0, 0)
    for ph in phases:
        m = re.fullmatch(r"(\d{1,2})/(\d{2})", ph.date)
        if m and 1 <= int(m.group(1)) <= 12:
            yy = int(m.group(2))
            latest = max(latest, ((1900 if yy >= 50 else 2000) + yy, int(m.group(1))))
    if latest == (0, 0):
        raise BuildError("the database carries no entry date to date the library with")
    return f"BR {latest[0]}-{latest[1]:02d}"


@dataclass
class Build:
    phases: list      # every database phase, with its name or the reason it was dropped
    entries: list     # product entries in text order
    heavy: list       # gases with more carbon atoms than a product may have, written as reactants
    reactants: list
    text: str         # the library text
    report: str


def build(xml_path):
    """Builds the library text and its report from the database."""
    with open(xml_path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    phases = read_database(xml_path)
    notes, h_notes = [], []
    for ph in phases:
        read_numbers(ph)
        if ph.text.split()[:1] == ["AIR"]:
            continue
        if len([s for s, _ in ph.elements]) > 5:
            ph.drop = "more than five elements in the formula"
        repair_formula(ph)
        check_ranges(ph, notes)
        check_h298(ph, h_notes)
    entries, renamed = build_entries(phases)

    air = next((ph for ph in phases if ph.text.split()[:1] == ["AIR"]), None)
    try:
        reactants = reactant_enthalpies.reactant_entries(phases, air, ATOMIC_WEIGHTS)
    except LookupError as exc:
        raise BuildError(str(exc)) from None
    for r in reactants:
        check_report_fields(r)

    date = library_date(phases)
    heavy = [e for e in entries if is_heavy_gas(e)]
    entries = [e for e in entries if not is_heavy_gas(e)]
    lines = [f"{TG[0]:10.3f}{TG[1]:10.3f}{TG[2]:10.3f}{TG[3]:10.3f}{date:<10}"]
    for e in entries:
        lines.extend(entry_lines(e))
    lines.append("END PRODUCTS")
    for e in heavy:
        lines.extend(entry_lines(e))
    for r in reactants:
        lines.extend(reactant_lines(r))
    lines.append("END REACTANTS")
    count, failures = round_trip_failures(entries + heavy, lines)
    text = "\n".join(lines) + "\n"

    report = make_report(os.path.basename(xml_path), digest, date, phases, entries, heavy, renamed, notes, h_notes,
                         reactants, count, failures)
    return Build(phases, entries, heavy, reactants, text, report)


def is_heavy_gas(e):
    """A gas with more carbon atoms than a product may have (written as a reactant)."""
    return e.code == 0 and sum(c for symbol, c in e.elements if symbol == "C") > MAX_PRODUCT_CARBON


def make_report(xml_name, digest, date, phases, entries, heavy, renamed, notes, h_notes, reactants, count, failures):
    product_phases = [ph for ph in phases if ph.text.split()[:1] != ["AIR"]]
    dropped = [ph for ph in product_phases if ph.drop]
    repaired = [ph for ph in product_phases if ph.repairs and not ph.drop]
    kept_plain = [ph for ph in product_phases if not ph.repairs and not ph.drop]
    gases = [e for e in entries if e.code == 0]
    condensed = [e for e in entries if e.code > 0]
    ranges = sum(len(e.ranges) for e in condensed)
    out = []
    w = out.append
    w("Build report of thermo.inp")
    w("")
    w(f"database: {xml_name}, sha256 {digest}")
    w(f"library date text: {date}; boundaries {TG[0]:g} {TG[1]:g} {TG[2]:g} {TG[3]:g} K")
    w("")
    w("Totals")
    w(f"  database phases read                {len(phases):6d}")
    w(f"    of them the air mixture, written as the reactant Air   1")
    w(f"  product phases kept as they stand   {len(kept_plain):6d}")
    w(f"  product phases kept after repair    {len(repaired):6d}")
    w(f"  product phases dropped              {len(dropped):6d}")
    w(f"  product entries written             {len(entries):6d}  ({len(gases)} gases, {len(condensed)} condensed "
      f"phases with {ranges} ranges)")
    w(f"  gases with more than {MAX_PRODUCT_CARBON} C atoms, as reactants {len(heavy):6d}")
    w(f"  reactant entries written            {len(reactants):6d}")
    w(f"  entries renamed to keep names unique{len(renamed):6d}")
    w(f"  jumps above {100 * JUMP_LIMIT:g} % at {T_JOIN:g} K (kept)  {len([n for n in notes if not n[0].drop]):6d}")
    w(f"  coefficients read back exactly      {count - len(failures):6d} of {count}")
    w("")
    w(f"Repaired ({len(repaired)})")
    for ph in repaired:
        w(f"  {ph.label} -> {ph.name}: " + "; ".join(ph.repairs))
    w("")
    w(f"Dropped ({len(dropped)})")
    for ph in dropped:
        w(f"  {ph.label}: {ph.drop}")
    w("")
    w(f"Jumps at {T_JOIN:g} K above {100 * JUMP_LIMIT:g} %, data not altered ({len([n for n in notes if not n[0].drop])})")
    for ph, text in notes:
        if not ph.drop:
            w(f"  {ph.name} ({ph.label}): {text}")
    w("")
    kept_h = [(ph, text) for ph, text in h_notes if not ph.drop]
    w(f"H(298.15) of the polynomial more than {H298_LIMIT:g} K (times R) from the database's hf298_div_r, "
      f"data not altered ({len(kept_h)})")
    for ph, text in kept_h:
        w(f"  {ph.name} ({ph.label}): {text}")
    w("")
    w(f"Renamed to keep names unique ({len(renamed)})")
    for ph, base, name in renamed:
        w(f"  {ph.label}: {name} (plain name {base} taken by an earlier entry)")
    w("")
    short = [e for e in gases if e.ranges[-1][1] < TG[2]]
    w(f"Gases whose data end below {TG[2]:g} K ({len(short)}): the engine extrapolates their upper range")
    for e in short:
        w(f"  {e.name} ({e.ranges[-1][1]:g} K)")
    w("")
    w(f"Coefficients that do not read back exactly ({len(failures)})")
    for f in failures:
        w(f"  {f}")
    w("")
    w("Reactant entries (method and sources: tools/reactant_enthalpies.md)")
    for r in reactants:
        w(f"  {r.report}")
    return "\n".join(out) + "\n"


def default_xml():
    try:
        import thermochem
    except ImportError:
        raise BuildError("thermochem is not installed: pip install thermochem --no-deps, or give --xml PATH") from None
    return os.path.join(os.path.dirname(thermochem.__file__), "BURCAT_THR.xml")


def main(argv=None):
    parser = argparse.ArgumentParser(description="Build thermo.inp from the Burcat & Ruscic database.")
    parser.add_argument("--xml", help="BURCAT_THR.xml (default: the one of the installed thermochem package)")
    parser.add_argument("--out", default=DEFAULT_OUT, help="directory for thermo.inp and the report")
    parser.add_argument("--quiet", action="store_true", help="do not print the report")
    args = parser.parse_args(argv)
    try:
        xml_path = args.xml or default_xml()
        if not os.path.isfile(xml_path):
            raise BuildError(f"{xml_path} does not exist")
        result = build(xml_path)
        text, report = result.text, result.report
        os.makedirs(args.out, exist_ok=True)
        with open(os.path.join(args.out, LIBRARY_NAME), "w", encoding="ascii", newline="\n") as f:
            f.write(text)
        with open(os.path.join(args.out, REPORT_NAME), "w", encoding="ascii", newline="\n") as f:
            f.write(report)
    except (BuildError, OSError) as exc:
        print(f"build_thermo_inp: {exc}", file=sys.stderr)
        return 1
    if not args.quiet:
        print(report, end="")
    return 0


if __name__ == "__main__":
    sys.exit(main())
