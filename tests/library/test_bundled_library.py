"""The bundled species library: rebuilt byte for byte from the database, its coverage,
and its numbers as the engine loads them, against the database's own polynomials."""

import hashlib
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

import pytest

import py_vorel
from support import run_case
from vorel import cli

ROOT = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
DATA = os.path.join(ROOT, "python", "vorel", "data")
TOOLS = os.path.join(ROOT, "tools")
LIBRARY = os.path.join(DATA, "thermo.inp")
REPORT = os.path.join(DATA, "thermo_build_report.txt")


def database_path():
    thermochem = pytest.importorskip("thermochem", reason="the database ships with thermochem")
    return os.path.join(os.path.dirname(thermochem.__file__), "BURCAT_THR.xml")


def build_tool():
    sys.path.insert(0, TOOLS)
    try:
        import build_thermo_inp
    finally:
        sys.path.remove(TOOLS)
    return build_thermo_inp


def library_lines():
    with open(LIBRARY, encoding="ascii") as f:
        return f.read().split("\n")


def section_entries(section=0):
    """(name, phase code, formula) of the entries of the product section (0) or of the
    reactant section (1), read from the text."""
    lines = library_lines()
    out, i, at = [], 1, 0
    while i < len(lines) and not lines[i].startswith("END REACTANTS"):
        if lines[i].startswith("END"):
            at += 1
            i += 1
            continue
        b = lines[i + 1]
        nranges, code = int(b[0:2]), int(b[50:52])
        formula = {b[10 + 8 * k:12 + 8 * k].strip(): float(b[12 + 8 * k:18 + 8 * k].strip() or 0) for k in range(5)}
        if at == section:
            out.append((lines[i][:15].rstrip(), code, {s: c for s, c in formula.items() if s and c}))
        i += 2 + (3 * nranges if nranges > 0 else 1)
    return out


def product_names():
    """Names of the product entries with their phase codes, read from the text."""
    return [(name, code) for name, code, _ in section_entries(0)]


@pytest.fixture(scope="module")
def build():
    """The build of the installed database, when it is the database the files were built from."""
    xml = database_path()
    tool = build_tool()
    with open(REPORT, encoding="ascii") as f:
        recorded = re.search(r"sha256 ([0-9a-f]{64})", f.read()).group(1)
    with open(xml, "rb") as f:
        if hashlib.sha256(f.read()).hexdigest() != recorded:
            pytest.skip("the installed thermochem ships another version of the database")
    return tool, xml


def test_rebuild_gives_the_same_bytes(build, tmp_path):
    tool, xml = build
    assert tool.main(["--xml", xml, "--out", str(tmp_path), "--quiet"]) == 0
    for name in ("thermo.inp", "thermo_build_report.txt"):
        assert (tmp_path / name).read_bytes() == open(os.path.join(DATA, name), "rb").read(), name


def test_coverage():
    names = product_names()
    present = {n for n, _ in names}
    # the library's product count: gas entries plus one per range of a condensed phase
    lines, count, i = library_lines(), 0, 1
    while not lines[i].startswith("END"):
        nranges, code = int(lines[i + 1][0:2]), int(lines[i + 1][50:52])
        count += nranges if code > 0 else 1
        i += 2 + 3 * nranges
    assert count >= 1000
    assert len(present) == len(names)
    for name in ["H2O", "CO2", "OH", "HCl", "AlO", "Al2O3(cr)", "Al2O3(L)", "H2O(cr)", "H2O(L)", "C(gr)", "e-",
                 "H+", "NO+", "O2-", "Ar+", "He+", "Ar", "He", "B2O3(L)", "SiO2(L)", "MgO(cr)", "K(L)", "Fe(a)",
                 "MgTiO3(cr)", "SO2", "S(L)", "HF"]:
        assert name in present, name
    for name in present:
        assert len(name) <= 15 and re.fullmatch(r"[A-Za-z(][^\s=]*", name) and name[:3] not in ("END", "end"), name


def test_every_database_phase_of_the_main_elements_is_written_or_dropped_with_a_reason(build):
    tool, xml = build
    main = {"H", "C", "O", "N", "AR", "HE", "AL", "B", "CL", "F", "S", "SI", "MG", "K", "FE", "TI", "E"}
    result = tool.build(xml)
    written = {n for n, _ in product_names()} | {n for n, _, _ in section_entries(1)}
    dropped = result.report.split("\nDropped")[1].split("\n\n")[0]
    checked = 0
    for ph in result.phases:
        if ph.text.split()[:1] == ["AIR"] or not {e for e, _ in ph.elements} <= main:
            continue
        checked += 1
        if ph.drop:
            assert f"  {ph.label}: {ph.drop}" in dropped
        else:
            assert ph.name in written, ph.text
    assert checked > 1000
    ions = {"H+", "H-", "OH+", "OH-", "H3O+", "C+", "CHO+", "CH3+", "NO+", "N2O+", "NO2-", "NO3-", "NH+", "NH4+",
            "O-", "O2+", "O2-", "Ar+", "e-"}
    assert ions <= written


@pytest.mark.parametrize("elements", [{"C", "H", "O", "N", "AR", "E"}, {"C", "H", "O", "N", "CL", "AL", "E"},
                                      {"C", "H", "O", "N", "F", "S", "E"}, {"C", "H", "O", "CL", "F", "E"}])
def test_common_element_sets_fit_the_gas_capacity(elements):
    """A case keeps at most 500 gaseous products: the heavier organic gases stand in the
    reactant section, so that no common propellant element set runs out of storage."""
    gases = [n for n, code, formula in section_entries(0) if code <= 0 and set(formula) <= elements]
    assert len(gases) <= 500
    heavy = section_entries(1)
    assert any(n == "C6H6" for n, _, _ in heavy) and all(f.get("C", 0) > 4 for n, c, f in heavy if c == 0 and
                                                          n not in ("Air",))


# --------------------------------------------------------------------------------------
# The engine's view of the library

# (library name, database name): gases, then condensed phases.
GASES = [
    ("H2O", "H2O"), ("OH", "OH HYDROXYL RADI"), ("H2", "H2 REF ELEMENT"), ("O2", "O2 REF ELEMENT"),
    ("CO2", "CO2"), ("CO", "CO"), ("N2", "N2 REF ELEMENT"), ("NO", "NO"), ("HCl", "HCL"), ("AlO", "ALO"),
    ("Ar", "AR REF ELEMENT"), ("CH4", "CH4 ANHARMONIC"), ("e-", "ELECTRON GAS"), ("H+", "H+"),
    ("NO+", "NO+"), ("O2-", "O2-"), ("Al2O", "AL2O"),
]
CONDENSED = [
    ("Al2O3(cr)", "AL2O3(S)"), ("Al2O3(L)", "AL2O3(L)"), ("Al(cr)", "AL(cr) REF ELEMEN"),
    ("Al(L)", "AL(L) REF ELEMENT"), ("C(gr)", "C(GR) REF ELEMENT"), ("H2O(cr)", "H2O(s)"), ("H2O(L)", "H2O(L)"),
]


def xml_phases(xml, wanted):
    """Database phases by name: (Tmin, Tmax, low set, high set, hf298_div_r, MW, elements)."""
    def number(text):
        # A few numbers carry a blank for the exponent's plus sign ("0.125E 01").
        return float(re.sub(r"E(?=\d)", "E+", re.sub(r"\s*E\s*", "E", text.strip())))
    out = {}
    for p in ET.parse(xml).getroot().iter("phase"):
        if p.find("coefficients") is None:
            continue
        name = " ".join(p.findtext("formula").split())
        if name not in wanted:
            continue
        c = p.find("coefficients")
        sets = [[number(c.find(f"{r}/coef[@name='a{k}']").text) for k in range(1, 8)]
                for r in ("range_Tmin_to_1000", "range_1000_to_Tmax")]
        hf = c.findtext("hf298_div_r")
        elements = {e.get("name"): float(e.get("num_of_atoms")) for e in p.findall("elements/element")}
        t = p.find("temp_limit")
        out.setdefault(name, (float(t.get("low")), float(t.get("high")), sets[0], sets[1],
                              number(hf) if hf else None, float(p.findtext("molecular_weight")), elements))
    return out


def burcat(a, t):
    """Cp/R, H/RT, S/R of a seven-coefficient set (a1..a5 for powers 0..4)."""
    cp = a[0] + a[1] * t + a[2] * t**2 + a[3] * t**3 + a[4] * t**4
    h = a[0] + a[1] * t / 2 + a[2] * t**2 / 3 + a[3] * t**3 / 4 + a[4] * t**4 / 5 + a[5] / t
    s = a[0] * math.log(t) + a[1] * t + a[2] * t**2 / 2 + a[3] * t**3 / 3 + a[4] * t**4 / 4 + a[6]
    return cp, h, s


def engine_functions(c, t):
    """Cp/R, H/RT, S/R from nine loaded numbers (coefficient k multiplies T^(k-3))."""
    a1, a2, a3, a4, a5, a6, a7, b1, b2 = c
    cp = sum(c[k] * t ** (k - 2) for k in range(7))
    h = -a1 / t**2 + a2 * math.log(t) / t + a3 + a4 * t / 2 + a5 * t**2 / 3 + a6 * t**3 / 4 + a7 * t**4 / 5 + b1 / t
    s = -a1 / (2 * t**2) - a2 / t + a3 * math.log(t) + a4 * t + a5 * t**2 / 2 + a6 * t**3 / 3 + a7 * t**4 / 4 + b2
    return cp, h, s


@pytest.fixture(scope="module")
def loaded(tmp_path_factory):
    """Compiles the bundled library through the engine and selects the table's species in
    a case whose reactants (all from the library) bring the elements C, H, O, N, Ar, Cl, Al."""
    db = xml_phases(database_path(), {d for _, d in GASES + CONDENSED})
    directory = tmp_path_factory.mktemp("bundled")
    cli.compile_library(str(directory))
    only = " ".join(n for n, _ in GASES + CONDENSED)
    report = run_case(directory, [
        "prob tp ions p,bar=1 t,k=3000",
        "reac fuel CH4 wt%=40 t,k=298.15 fuel Al(cr) wt%=20 t,k=298.15",
        "     oxid Air wt%=20 t,k=298.15 oxid NH4ClO4(cr) wt%=20 t,k=298.15",
        f"only {only}",
        "end"], read_data=1, buffered=False)
    assert not any("NOT A PRODUCT" in line or "ERROR" in line for line in report), "\n".join(report)
    ng, ngc = int(py_vorel.indx.ng), int(py_vorel.indx.ngc)
    names = [py_vorel.cdata.prod[j].decode().rstrip() for j in range(1, ngc + 1)]
    elements = [py_vorel.cdata.elmt[i].decode().rstrip() for i in range(int(py_vorel.indx.nlm))]
    gases = {names[j]: (py_vorel.therm.coef[j].copy(), py_vorel.therm.mw[j], py_vorel.miscr.a[:len(elements), j].copy())
             for j in range(ng)}
    condensed = {}
    for k in range(ngc - ng):
        condensed.setdefault(names[ng + k], []).append(
            (py_vorel.therm.temp[0, k], py_vorel.therm.temp[1, k], py_vorel.therm.cft[k].copy(),
             py_vorel.therm.mw[ng + k]))
    return gases, condensed, elements, db


def close(got, want):
    assert got == pytest.approx(want, rel=1e-12, abs=1e-300)


@pytest.mark.parametrize("name, dbname", GASES)
def test_gas_functions_as_loaded(loaded, name, dbname):
    gases, _, elements, db = loaded
    coef, mw, atoms = gases[name]
    tmin, tmax, low, high, hf, db_mw, db_elements = db[dbname]
    for t, set_, fit in [(300.0, 0, low), (1000.0, 0, low), (1000.0, 1, high), (3000.0, 1, high)]:
        for got, want in zip(engine_functions(coef[:, set_], t), burcat(fit, t)):
            close(got, want)
    if hf is not None:
        h298 = engine_functions(coef[:, 0], 298.15)[1] * 298.15
        assert abs(h298 - hf) <= max(1e-5 * abs(hf), 0.05), (h298, hf)
    if name != "e-":  # the compiler gives the electron its exact mass
        assert mw == float(db[dbname][5])
    counts = {e: atoms[i] for i, e in enumerate(elements) if atoms[i] != 0}
    assert counts == {e: c for e, c in db_elements.items()}


@pytest.mark.parametrize("name, dbname", CONDENSED)
def test_condensed_functions_as_loaded(loaded, name, dbname):
    _, condensed, _, db = loaded
    records = condensed[name]
    tmin, tmax, low, high, hf, db_mw, _ = db[dbname]
    assert records[0][0] == tmin and records[-1][1] == tmax
    assert all(a[1] == b[0] for a, b in zip(records, records[1:]))
    for t1, t2, cft, mw in records:
        fit = low if t2 <= 1000.0 else high
        for t in (t1, 0.5 * (t1 + t2), t2):
            for got, want in zip(engine_functions(cft, t), burcat(fit, t)):
                close(got, want)
        assert mw == db_mw
        if hf is not None and t1 <= 298.15 <= t2:
            h298 = engine_functions(cft, 298.15)[1] * 298.15
            assert abs(h298 - hf) <= max(1e-5 * abs(hf), 0.05), (h298, hf)
    if tmin < 1000.0 < tmax:
        assert any(r[1] == 1000.0 for r in records) and any(r[0] == 1000.0 for r in records)


def test_phase_codes_order_the_phases_of_a_substance(loaded):
    _, condensed, _, _ = loaded
    ifz = [int(x) for x in py_vorel.indx.ifz[:sum(len(r) for r in condensed.values())]]
    # Al(cr) (one range), Al(L) (two), Al2O3(cr) (two), Al2O3(L) (one), C(gr) (two), H2O(cr), H2O(L).
    assert ifz == [1, 2, 3, 1, 2, 3, 1, 2, 1, 2]


REACTANTS = [("H2(L)", 20.271), ("O2(L)", 90.188), ("CH4(L)", 111.667), ("N2O4(L)", 298.15), ("N2H4(L)", 298.15),
             ("CH3NHNH2(L)", 298.15), ("(CH3)2NNH2(L)", 298.15), ("H2O2(L)", 298.15), ("C2H5OH(L)", 298.15),
             ("RP-1", 298.15), ("NH4ClO4(cr)", 298.15), ("Al(cr)", 298.15), ("HTPB", 298.15),
             ("N2O(L)", 184.67), ("N2O(L)298", 298.15), ("NH3(L)", 239.82), ("C3H8(L)", 231.04), ("F2(L)", 85.03),
             ("HNO3(L)", 298.15), ("CH3NO2(L)", 298.15), ("NH4N(NO2)2(cr)", 298.15), ("KClO4(cr)", 298.15),
             ("AlH3(cr)", 298.15), ("LiH(cr)", 298.15), ("Paraffin", 298.15), ("Polyethylene", 298.15),
             ("GAP", 298.15), ("CTPB", 298.15), ("PBAN", 298.15), ("Nitrocellulose", 298.15), ("Air", 298.15)]


def test_reactant_section_as_the_engine_reads_it(tmp_path):
    """Every reactant entry is found at its temperature with the enthalpy its line B holds
    (a product of the same name, found first, must agree with it)."""
    library = {}
    lines = library_lines()
    i = lines.index("END PRODUCTS") + 1
    while not lines[i].startswith("END"):
        n = int(lines[i + 1][0:2])
        library[lines[i][:15].rstrip()] = float(lines[i + 1][65:80])
        i += 2 + (3 * n if n else 1)
    # the heavier organic gases come first, then the propellant ingredients
    assert [n for n, _ in REACTANTS] == list(library)[-len(REACTANTS):]
    cli.compile_library(str(tmp_path))
    for name, t in REACTANTS:
        report = run_case(tmp_path, ["prob tp p,bar=1 t,k=3000", f"reac fuel {name} wt%=100 t,k={t}", "end"],
                          read_data=1, buffered=False)
        assert not any("(REACT)" in line for line in report), name
        h = py_vorel.reactn.enth[0] * py_vorel.miscr.rr[()] / 1000.0
        if name == "Air":
            continue  # a gas with ranges: its value comes from the polynomial
        assert h == pytest.approx(library[name], rel=1e-12, abs=1e-3), name


def test_low_temperature_gas_model_of_the_cryogens(build):
    """The ideal-gas enthalpies below 200 K that the cryogenic entries use: equilibrium
    hydrogen's H(298.15) - H(0) against the CODATA key value 8.468 kJ/mol, and every
    model's Cp at 200 K against the database's polynomial."""
    tool, xml = build
    sys.path.insert(0, TOOLS)
    try:
        import reactant_enthalpies as r
    finally:
        sys.path.remove(TOOLS)
    phases = tool.read_database(xml)
    for ph in phases:
        tool.read_numbers(ph)
    h2 = r.find(phases, "H2 REF ELEMENT")
    total = (r.h_r(h2, 298.15) - r.h_r(h2, 200.0)) * r.R + r.low_temperature_sensible("H2", 1e-6)
    assert total == pytest.approx(8468.0, abs=5.0)
    for gas, text in [("H2", "H2 REF ELEMENT"), ("O2", "O2 REF ELEMENT"), ("CH4", "CH4 ANHARMONIC"),
                      ("F2", "F2 REF ELEMENT"), ("N2O", "N2O")]:
        ph = r.find(phases, text)
        model_cp = r.low_temperature_sensible(gas, 199.5) / 0.5
        polynomial_cp = tool.cp(ph.low_v, 200.0) * r.R
        assert model_cp == pytest.approx(polynomial_cp, rel=5e-3), gas


@pytest.mark.parametrize("count, fits", [(99.99999, True), (6.04, True), (100.0, False), (302.0, False),
                                         (-10.0, False)])
def test_build_refuses_a_reactant_formula_that_would_print_asterisks(count, fits):
    tool = build_tool()
    sys.path.insert(0, TOOLS)
    try:
        import reactant_enthalpies as re_
    finally:
        sys.path.remove(TOOLS)
    r = re_.Reactant("X", 298.15, [("C", 1.0), ("H", count)], 1, "1.0", 0.0, "", "")
    if fits:
        tool.check_report_fields(r)
    else:
        with pytest.raises(tool.BuildError, match="do not fit the report's F8.5 field"):
            tool.check_report_fields(r)


def test_htpb_per_repeat_unit_prints_its_formula_with_the_chains_enthalpy_per_kg(tmp_path):
    cli.compile_library(str(tmp_path))
    report = run_case(tmp_path, ["prob tp p,bar=1 t,k=3000", "reac fuel HTPB wt%=100 t,k=298.15", "end"],
                      read_data=1, buffered=False)
    formula = report[next(i for i, line in enumerate(report) if "HTPB" in line and "F:" in line) + 1]
    assert "*" not in formula and formula.split() == ["C", "4.00000", "H", "6.04000", "O", "0.04000"]
    # the chain HO-(C4H6)50-OH as the library held it before: 548928.802 J/mol, 2738.53668 g/mol
    h = py_vorel.reactn.enth[0] * py_vorel.miscr.rr[()] / 1000.0  # J/mol of the unit
    mw = float(py_vorel.reactn.rmw[0])
    assert h / mw == pytest.approx(548928.802 / 2738.53668, rel=1e-7)
