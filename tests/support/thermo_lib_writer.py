"""Writes a species library "thermo.lib" straight from Python, so that the selection and
reactant tests need no compiled library text.

Records are framed by their byte length (4-byte little-endian) before and after; fields
are packed little-endian without gaps: header 54 bytes; every species record starts with
a 103-byte prefix (name, range count, date code, five symbol/count pairs, phase code,
two temperatures, molecular weight); gases carry 27 reals (319 bytes), condensed ranges 9
(175), reactants one value slot (111), followed when they have ranges by a 216-byte
coefficient record of 27 reals.

A coefficient set is nine numbers: a1..a7 of Cp/R = sum a_k T^(k-3), then b1 (enthalpy)
and b2 (entropy). The standard library below uses Burcat's 7-coefficient fits
(thermochem's BURCAT_THR.xml), whose a1..a5 multiply T^0..T^4: they are numbers 3..7.
"""

import math
import struct
from dataclasses import dataclass, field

TG = (200.0, 1000.0, 6000.0, 20000.0)
DATE = "TESTLIB 26"


def frame(body):
    n = struct.pack("<I", len(body))
    return n + body + n


def header_body(tg, g, p, n, date=DATE):
    return struct.pack("<4d3i", *tg, g, p, n) + date.ljust(10)[:10].encode()


def nasa(a):
    """Nine numbers from a 7-coefficient fit (Cp/R = a1 + a2 T + ... + a5 T^4; a6, a7)."""
    return [0.0, 0.0, a[0], a[1], a[2], a[3], a[4], a[5], a[6]]


def cp_r(s, t):
    return sum(s[k] * t ** (k - 2) for k in range(7))


def h_r(s, t):
    """H/R (K) of a set at t: the integral of Cp/R plus b1."""
    return (-s[0] / t + s[1] * math.log(t) + s[2] * t + s[3] * t**2 / 2 + s[4] * t**3 / 3
            + s[5] * t**4 / 4 + s[6] * t**5 / 5 + s[7])


def s_r(s, t):
    return (-s[0] / (2 * t * t) - s[1] / t + s[2] * math.log(t) + s[3] * t + s[4] * t**2 / 2
            + s[5] * t**3 / 3 + s[6] * t**4 / 4 + s[8])


def constant_cp(s, t):
    """A set of constant Cp/R that goes on from set s at t, enthalpy and entropy continuous."""
    c = cp_r(s, t)
    return [0.0, 0.0, c, 0.0, 0.0, 0.0, 0.0, h_r(s, t) - c * t, s_r(s, t) - c * math.log(t)]


@dataclass
class Entry:
    name: str
    formula: list            # [(symbol, count)], at most five
    mw: float
    sets: list = field(default_factory=list)   # up to three sets of nine numbers
    ranges: int = 2
    phase: int = 0
    tlow: float = 1000.0
    thigh: float = 6000.0
    date: str = "TEST"
    value: float = 0.0       # value slot of a range-less reactant: enthalpy, J/mol


def prefix(e):
    pairs = list(e.formula) + [("", 0.0)] * (5 - len(e.formula))
    out = e.name.ljust(15)[:15].encode() + struct.pack("<i", e.ranges) + e.date.ljust(6)[:6].encode()
    for sym, count in pairs:
        out += sym.ljust(2)[:2].encode() + struct.pack("<d", count)
    return out + struct.pack("<i3d", e.phase, e.tlow, e.thigh, e.mw)


def numbers(e, count):
    sets = [list(s) for s in e.sets] + [[0.0] * 9] * 3
    flat = [x for s in sets[:3] for x in s]
    return struct.pack("<%dd" % count, *flat[:count])


def gas_record(e):
    return frame(prefix(e) + numbers(e, 27))


def condensed_record(e):
    return frame(prefix(e) + numbers(e, 9))


def reactant_records(e):
    if e.ranges > 0:
        return frame(prefix(e) + numbers(e, 1)) + frame(numbers(e, 27))
    return frame(prefix(e) + struct.pack("<d", e.value))


def library_bytes(gases, condensed=(), reactants=(), tg=TG, date=DATE, counts=None):
    g = len(gases)
    p = g + len(condensed)
    n = p + len(reactants)
    out = frame(header_body(tg, *(counts or (g, p, n)), date=date))
    out += b"".join(gas_record(e) for e in gases)
    out += b"".join(condensed_record(e) for e in condensed)
    out += b"".join(reactant_records(e) for e in reactants)
    return out


def write_library(path, *args, **kwargs):
    data = library_bytes(*args, **kwargs)
    with open(path, "wb") as f:
        f.write(data)
    return data


# The standard library: H/O/C/N gases, Ar, Al and NaOH; ice in two ranges and water;
# solid aluminium in two ranges and liquid; reactants Air, H2(L), O2(L).
# Each gas carries its two fits and a constant-Cp third range from tg3 on.

FITS = {
    "H": ([2.5, 0, 0, 0, 0, 25473.66, -0.44668285], [2.5, 0, 0, 0, 0, 25473.66, -0.44668285]),
    "H2": ([2.3443029, 7.9804248e-03, -1.9477917e-05, 2.0156967e-08, -7.3760289e-12, -917.92413, 0.68300218],
           [2.9328305, 8.2659802e-04, -1.4640057e-07, 1.5409851e-11, -6.8879615e-16, -813.05582, -1.0243164]),
    "O": ([3.1682671, -3.27931884e-03, 6.64306396e-06, -6.12806624e-09, 2.11265971e-12, 29122.2592, 2.05193346],
          [2.54363697, -2.73162486e-05, -4.1902952e-09, 4.95481845e-12, -4.79553694e-16, 29226.012, 4.92229457]),
    "O2": ([3.78245636, -2.99673415e-03, 9.847302e-06, -9.68129508e-09, 3.24372836e-12, -1063.94356, 3.65767573],
           [3.66096083, 6.56365523e-04, -1.41149485e-07, 2.05797658e-11, -1.29913248e-15, -1215.97725, 3.41536184]),
    "OH": ([3.99198424, -2.40106655e-03, 4.61664033e-06, -3.87916306e-09, 1.36319502e-12, 3368.89836, -0.103998477],
           [2.83853033, 1.10741289e-03, -2.94000209e-07, 4.20698729e-11, -2.4228989e-15, 3697.80808, 5.84494652]),
    "H2O": ([4.1986352, -2.0364017e-03, 6.5203416e-06, -5.4879269e-09, 1.771968e-12, -30293.726, -0.84900901],
            [2.6770389, 2.9731816e-03, -7.7376889e-07, 9.4433514e-11, -4.2689991e-15, -29885.894, 6.88255]),
    "C": ([2.5542395, -3.2153772e-04, 7.3379223e-07, -7.3223487e-10, 2.6652144e-13, 85442.681, 4.5313085],
          [2.605583, -1.9593434e-04, 1.0673722e-07, -1.642394e-11, 8.187058e-16, 85411.742, 4.1923868]),
    "CO": ([3.5795335, -6.1035369e-04, 1.0168143e-06, 9.0700586e-10, -9.0442449e-13, -14344.086, 3.5084093],
           [3.0484859, 1.3517281e-03, -4.8579405e-07, 7.8853644e-11, -4.6980746e-15, -14266.117, 6.0170977]),
    "CO2": ([2.356813, 8.9841299e-03, -7.1220632e-06, 2.4573008e-09, -1.4288548e-13, -48371.971, 9.9009035],
            [4.6365111, 2.7414569e-03, -9.9589759e-07, 1.6038666e-10, -9.1619857e-15, -49024.904, -1.9348955]),
    "CH4": ([5.14825732, -1.3700241e-02, 4.93749414e-05, -4.91952339e-08, 1.70097299e-11, -10245.3222, -4.63322726],
            [1.911786, 9.6026796e-03, -3.38387841e-06, 5.3879724e-10, -3.19306807e-14, -10099.2136, 8.48241861]),
    "N": ([2.5, 0, 0, 0, 0, 56104.638, 4.1939088],
          [2.4159429, 1.7489065e-04, -1.1902369e-07, 3.0226244e-11, -2.0360983e-15, 56133.775, 4.6496095]),
    "N2": ([3.53100528, -1.23660988e-04, -5.02999433e-07, 2.43530612e-09, -1.40881235e-12, -1046.97628, 2.96747038],
           [2.95257637, 1.3969004e-03, -4.92631603e-07, 7.86010195e-11, -4.60755204e-15, -923.948688, 5.87188762]),
    "NO": ([4.21859896, -4.63988124e-03, 1.10443049e-05, -9.34055507e-09, 2.80554874e-12, 9845.09964, 2.28061001],
           [3.26071234, 1.19101135e-03, -4.29122646e-07, 6.94481463e-11, -4.03295681e-15, 9921.43132, 6.36900518]),
    "Ar": ([2.5, 0, 0, 0, 0, -745.375, 4.3796749], [2.5, 0, 0, 0, 0, -745.375, 4.3796749]),
    "Al": ([3.11112433, -3.5938231e-03, 8.14749313e-06, -8.08808966e-09, 2.93132463e-12, 38828.339, 2.8404573],
           [2.53385701, -4.65859492e-05, 2.82798048e-08, -8.54362013e-12, 1.02207983e-15, 38904.5662, 5.37984179]),
    "Air": ([3.5683962, -6.78729429e-04, 1.55371476e-06, -3.2993706e-12, -4.66395387e-13, -1062.34659, 3.71582965],
            [3.08792717, 1.24597184e-03, -4.23718945e-07, 6.74774789e-11, -3.97076972e-15, -995.262755, 5.9596093]),
    "H2O(s)": [5.2967797, -6.75749247e-02, 5.16942109e-04, -1.4385336e-06, 1.52564794e-09, -36226.6557, -17.9220428],
    "H2O(L)": [72.5575005, -0.662445402, 2.56198746e-03, -4.36591923e-06, 2.78178981e-09, -41886.5499, -288.280137],
    "Al(cr)": [1.01040191, 1.20769743e-02, -2.62083556e-05, 2.64282413e-08, -9.01916513e-12, -654.454196, -5.00471254],
    "Al(L)": [3.81862551, 0, 0, 0, 0, -94.9651808, -17.5229704],
}


def gas_sets(name):
    lo, hi = FITS[name]
    s1, s2 = nasa(lo), nasa(hi)
    return [s1, s2, constant_cp(s2, TG[2])]


def standard_gases():
    def g(name, formula, mw, date, lib_name=None, top=False):
        return Entry(lib_name or name, formula, mw, gas_sets(name), date=date,
                     ranges=3 if top else 2, phase=-1 if top else 0,
                     tlow=6000.0 if top else 1000.0, thigh=20000.0 if top else 6000.0)
    return [
        g("H", [("H", 1.0)], 1.00794, "6/94"),
        g("H2", [("H", 2.0)], 2.01588, "78"),
        g("O", [("O", 1.0)], 15.9994, "1/90"),
        g("O2", [("O", 2.0)], 31.9988, "89"),
        g("OH", [("O", 1.0), ("H", 1.0)], 17.00734, "3/03"),
        g("H2O", [("H", 2.0), ("O", 1.0)], 18.01528, "5/89"),
        g("C", [("C", 1.0)], 12.011, "7/88", lib_name="*C", top=True),
        g("CO", [("C", 1.0), ("O", 1.0)], 28.0104, "79"),
        g("CO2", [("C", 1.0), ("O", 2.0)], 44.0098, "7/88"),
        g("CH4", [("C", 1.0), ("H", 4.0)], 16.04246, "8/99"),
        g("N", [("N", 1.0)], 14.00674, "6/88", lib_name="*N", top=True),
        g("N2", [("N", 2.0)], 28.0134, "8/02"),
        g("NO", [("N", 1.0), ("O", 1.0)], 30.00614, "89"),
        g("Ar", [("AR", 1.0)], 39.948, "6/88"),
        g("Al", [("AL", 1.0)], 26.98154, "6/83"),
        # Selected by none of the cases (its element Na is never one of them): the
        # numbers are those of OH, only there to fill the record.
        g("OH", [("NA", 1.0), ("O", 1.0), ("H", 1.0)], 39.99711, "NAOH", lib_name="NaOH"),
    ]


def standard_condensed():
    ice1 = nasa(FITS["H2O(s)"])
    al1 = nasa(FITS["Al(cr)"])

    def c(name, formula, mw, s, run, ranges, tlow, thigh, date):
        return Entry(name, formula, mw, [s], ranges=ranges, phase=run, tlow=tlow, thigh=thigh, date=date)
    water = [("H", 2.0), ("O", 1.0)]
    return [
        c("H2O(cr)", water, 18.01528, ice1, 1, 2, 200.0, 250.0, "8/89"),
        c("H2O(cr)", water, 18.01528, constant_cp(ice1, 250.0), 2, 2, 250.0, 273.15, "8/89"),
        c("H2O(L)", water, 18.01528, nasa(FITS["H2O(L)"]), 3, 1, 273.15, 600.0, "8/89"),
        c("Al(cr)", [("AL", 1.0)], 26.98154, al1, 1, 2, 200.0, 600.0, "89A"),
        c("Al(cr)", [("AL", 1.0)], 26.98154, constant_cp(al1, 600.0), 2, 2, 600.0, 933.61, "89A"),
        c("Al(L)", [("AL", 1.0)], 26.98154, nasa(FITS["Al(L)"]), 3, 1, 933.61, 6000.0, "89A"),
    ]


AIR_FORMULA = [("N", 1.56168), ("O", 0.41959), ("AR", 0.009365), ("C", 0.000319)]


def standard_reactants():
    lo, hi = FITS["Air"]
    return [
        Entry("Air", AIR_FORMULA, 28.96518, [nasa(lo), nasa(hi)], ranges=2, tlow=1000.0, thigh=6000.0, date="9/95"),
        Entry("H2(L)", [("H", 2.0)], 2.01588, ranges=0, phase=1, tlow=20.27, thigh=0.0, value=-9012.0, date="L 5/89"),
        Entry("O2(L)", [("O", 2.0)], 31.9988, ranges=0, phase=1, tlow=90.17, thigh=0.0, value=-12979.0, date="L 4/85"),
    ]


def write_standard(path):
    return write_library(path, standard_gases(), standard_condensed(), standard_reactants())


def broken_libraries():
    """Libraries that cannot be read, each with the reason the report gives. Every fault
    lies in the first two gas records (H, then H2), so reading either product section or
    a reactant H2 meets it."""
    gases, condensed, reactants = standard_gases(), standard_condensed(), standard_reactants()
    good = library_bytes(gases, condensed, reactants)
    head = 8 + 54
    gas = 8 + 319
    first = prefix(gases[0]) + numbers(gases[0], 27)
    rest = good[head + gas:]
    wrong_tail = good[:head] + struct.pack("<I", 319) + first + struct.pack("<I", 318) + rest
    return {
        "empty file": (b"", "END OF FILE"),
        "text file": (b"this is not a species library\n" * 4, "TRUNCATED RECORD"),
        "cut inside a length word": (good[:head + 2], "TRUNCATED RECORD"),
        "cut inside a record": (good[:head + gas + 100], "TRUNCATED RECORD"),
        "cut at a record boundary": (good[:head + gas], "MISSING RECORDS"),
        "gas record one byte short": (good[:head] + frame(first[:-1]) + rest, "RECORD LENGTH MISMATCH"),
        "length words disagree": (wrong_tail, "RECORD LENGTH MISMATCH"),
        "header one byte long": (frame(good[4:head - 4] + b" ") + good[head:], "RECORD LENGTH MISMATCH"),
        "counts out of order": (library_bytes(gases, condensed, reactants, counts=(20, 10, 30)),
                                "INCONSISTENT RECORD COUNTS"),
    }


def run_with_library(tmp_path, lines, library=None):
    """Runs one case (lines, then "end") with the standard library, or the given bytes,
    as "thermo.lib" beside it; returns the report's lines."""
    from . import run_case

    path = tmp_path / "thermo.lib"
    if library is None:
        write_standard(path)
    else:
        path.write_bytes(library)
    return run_case(tmp_path, lines + ["end"], read_data=1)


def case_elements():
    """The element symbols of the case, as the engine holds them."""
    import py_vorel

    return [s.tobytes().decode().rstrip() for s in py_vorel.cdata.elmt[:py_vorel.indx.nlm[()]]]
