"""Reactant processing: the case's elements, the per-kilogram element amounts, enthalpies,
molecular weights, densities and valence sums of oxidant (1) and fuel (2), the library
lookup of reactants, and the failures."""

import math

import numpy as np
import pytest

import py_vorel
from support import thermo_lib_writer as lib

R = 8314.51
# Atomic weights and valences of the element table, for the expected values.
AW = {"H": 1.00794, "C": 12.0107, "N": 14.0067, "O": 15.9994, "AR": 39.948, "AL": 26.981538}
VALENCE = {"H": 1, "C": 4, "N": 0, "O": -2, "AR": 0, "AL": 3}
TP = "prob tp p,bar=1 t,k=3000"

H2 = lib.nasa(lib.FITS["H2"][0]), lib.nasa(lib.FITS["H2"][1])
O2 = lib.nasa(lib.FITS["O2"][0]), lib.nasa(lib.FITS["O2"][1])
AIR = lib.nasa(lib.FITS["Air"][0])
CH4 = lib.nasa(lib.FITS["CH4"][0])
AL_CR = lib.nasa(lib.FITS["Al(cr)"])


def text(a):
    return a.tobytes().decode()


elements = lib.case_elements
run = lib.run_with_library


def mass(formula):
    return sum(c * AW[s] for s, c in formula)


def side(formula, order):
    """b0p, vmin and vpls of a side made of one reactant."""
    m = mass(formula)
    atoms = dict(formula)
    b0p = [atoms.get(s, 0.0) / m for s in order]
    vmin = sum(b * VALENCE[s] for b, s in zip(b0p, order) if VALENCE[s] < 0)
    vpls = sum(b * VALENCE[s] for b, s in zip(b0p, order) if VALENCE[s] > 0)
    return b0p, vmin, vpls


def e_field(x):
    """x as an E15.6 field: 0.dddddd with a two-digit exponent, right-justified."""
    if x == 0:
        return "0.000000E+00".rjust(15)
    e = math.floor(math.log10(abs(x))) + 1
    digits = round(abs(x) / 10.0**e * 1e6)
    if digits == 1000000:
        digits, e = 100000, e + 1
    return (("-" if x < 0 else "") + "0.%06dE%+03d" % (digits, e)).rjust(15)


def message(report, first):
    """The lines of the message that begins with first, checking the blank line before it."""
    at = report.index(first)
    assert report[at - 1] == ""
    return report[at:at + 2]


H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"


def test_h2_o2_from_the_library(tmp_path):
    report = run(tmp_path, [H2_O2, TP])
    ip, rc = py_vorel.inpt, py_vorel.reactn
    assert elements() == ["H", "O"]
    order = ["H", "O"]
    fuel, vmin2, vpls2 = side([("H", 2.0)], order)
    ox, vmin1, vpls1 = side([("O", 2.0)], order)
    np.testing.assert_allclose(ip.b0p[:2, 1], fuel, rtol=1e-14)
    np.testing.assert_allclose(ip.b0p[:2, 0], ox, rtol=1e-14)
    np.testing.assert_allclose([ip.vmin[1], ip.vpls[1], ip.vmin[0], ip.vpls[0]], [vmin2, vpls2, vmin1, vpls1],
                               rtol=1e-14)
    m_h2, m_o2 = 2 * AW["H"], 2 * AW["O"]
    np.testing.assert_allclose(ip.am, [m_o2, m_h2], rtol=1e-14)
    np.testing.assert_allclose(rc.rmw[:2], [m_h2, m_o2], rtol=1e-14)
    h_h2, h_o2 = lib.h_r(H2[0], 298.15), lib.h_r(O2[0], 298.15)
    np.testing.assert_allclose(rc.enth[:2], [h_h2, h_o2], rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(ip.hpp, [h_o2 / m_o2, h_h2 / m_h2], rtol=1e-12, atol=1e-9)
    np.testing.assert_array_equal(ip.wp, [100.0, 100.0])
    np.testing.assert_array_equal(rc.pecwt[:2], [1.0, 1.0])
    np.testing.assert_array_equal(ip.rh, [0.0, 0.0])
    assert [text(f) for f in py_vorel.cdata.fox[:2]] == ["FUEL    ", "OXIDANT "]
    # The formulas come from the library.
    np.testing.assert_array_equal(py_vorel.indx.nfla[:2], [1, 1])
    assert [text(py_vorel.cdata.ratom[n, 0]) for n in (0, 1)] == ["H ", "O "]
    np.testing.assert_array_equal(rc.rnum[:2, 0], [2.0, 2.0])
    assert py_vorel.inpt.oxf[0] == 1.0            # no ratio given: wp(1)/wp(2)

    # The reactant table.
    at = report.index("    REACTANT          WT.FRAC   (ENERGY/R),K   TEMP,K  DENSITY")
    assert report[at - 1] == "" and report[at + 1] == "        EXPLODED FORMULA"
    rows = report[at + 2:at + 6]
    for row, name, h in zip(rows[0::2], ("F: H2", "O: O2"), (h_h2, h_o2)):
        assert row[:19] == " " + name.ljust(18)
        assert (row[19:29], row[44:53], row[53:61]) == ("  1.000000", "   298.15", "  0.0000")
        assert row[29:44] == e_field(h)
    assert rows[1::2] == ["          H  2.00000", "          O  2.00000"]


@pytest.mark.parametrize("ratio, expected", [
    ("o/f=8", 8.0),
    ("%fuel=20", 4.0),                                    # (100 - 20)/20
    ("phi=1", (2 / (2 * AW["H"])) / (4 / (2 * AW["O"]))),  # -vpls(2)/vmin(1)
    ("r=1", (2 / (2 * AW["H"])) / (4 / (2 * AW["O"]))),
])
def test_h2_o2_mixture_ratios(tmp_path, ratio, expected):
    run(tmp_path, [H2_O2, TP + " " + ratio])
    assert py_vorel.inpt.oxf[0] == pytest.approx(expected, rel=1e-13)


AIR_FORMULA = lib.AIR_FORMULA


@pytest.mark.parametrize("ratio, kind", [("phi=0.5", "phi"), ("r=0.5", "r"), ("o/f=17.2", "o/f")])
def test_methane_and_air(tmp_path, ratio, kind):
    run(tmp_path, ["reac fuel CH4 wt%=100 t,k=298.15 oxid Air wt%=100 t,k=298.15", TP + " " + ratio])
    ip = py_vorel.inpt
    order = ["C", "H", "N", "O", "AR"]
    assert elements() == order
    fuel, vmin2, vpls2 = side([("C", 1.0), ("H", 4.0)], order)
    ox, vmin1, vpls1 = side(AIR_FORMULA, order)
    np.testing.assert_allclose(ip.b0p[:5, 1], fuel, rtol=1e-14)
    np.testing.assert_allclose(ip.b0p[:5, 0], ox, rtol=1e-14)
    assert ip.b0p[0, 0] == pytest.approx(0.000319 / mass(AIR_FORMULA), rel=1e-14)
    np.testing.assert_allclose([ip.vmin[1], ip.vpls[1], ip.vmin[0], ip.vpls[0]], [vmin2, vpls2, vmin1, vpls1],
                               rtol=1e-14)
    assert vmin2 == 0 and vpls1 > 0                        # the oxidant's carbon counts as positive
    np.testing.assert_allclose(ip.am, [mass(AIR_FORMULA), mass([("C", 1.0), ("H", 4.0)])], rtol=1e-14)
    # Air comes from the reactant section with its coefficient record, CH4 from the products.
    np.testing.assert_allclose(ip.hpp, [lib.h_r(AIR, 298.15) / mass(AIR_FORMULA),
                                        lib.h_r(CH4, 298.15) / mass([("C", 1.0), ("H", 4.0)])], rtol=1e-12)
    e = 0.5
    expected = {"phi": -vpls2 / (e * (vmin1 + vpls1)), "r": -vpls2 / (e * vmin1 + vpls1), "o/f": 17.2}[kind]
    assert ip.oxf[0] == pytest.approx(expected, rel=1e-13)


@pytest.mark.parametrize("reactant, t, expected", [
    ("H2", 298.15, lambda: lib.h_r(H2[0], 298.15)),
    ("H2", 1000.0, lambda: lib.h_r(H2[0], 1000.0)),       # on a boundary: the lower range
    ("H2", 1000.5, lambda: lib.h_r(H2[1], 1000.5)),
    ("H2", 6000.0, lambda: lib.h_r(H2[1], 6000.0)),
    ("H2", 6500.0, lambda: lib.h_r(H2[1], 6000.0) + lib.cp_r(H2[1], 6000.0) * 500.0),   # third range
    ("Al(cr)", 298.15, lambda: lib.h_r(AL_CR, 298.15)),
    ("Al(cr)", 600.0, lambda: lib.h_r(AL_CR, 600.0)),     # first record, within its upper limit + 0.001
    ("Al(cr)", 700.0, lambda: lib.h_r(AL_CR, 600.0) + lib.cp_r(AL_CR, 600.0) * 100.0),  # second record
    ("Al(cr)", 200.0, lambda: lib.h_r(AL_CR, 200.0)),     # the limits reach 0.001 K past each record
    ("Al(cr)", 933.61, lambda: lib.h_r(AL_CR, 600.0) + lib.cp_r(AL_CR, 600.0) * 333.61),
    # a reactant record's data end at 6000 K: within the allowance its last range goes on
    ("Air", 6500.0, lambda: lib.h_r(lib.nasa(lib.FITS["Air"][1]), 6500.0)),
])
def test_library_enthalpy_by_temperature(tmp_path, reactant, t, expected):
    run(tmp_path, ["reac fuel %s wt%%=100 t,k=%r oxid O2 wt%%=100 t,k=298.15" % (reactant, t), TP])
    assert py_vorel.indx.nlm[()] > 0
    assert py_vorel.reactn.enth[0] == pytest.approx(expected(), rel=1e-12, abs=1e-9)
    m = {"H2": mass([("H", 2.0)]), "Al(cr)": mass([("AL", 1.0)]), "Air": mass(AIR_FORMULA)}[reactant]
    assert py_vorel.inpt.hpp[1] == pytest.approx(expected() / m, rel=1e-12, abs=1e-9)


def test_internal_energy_of_a_gas_with_an_assigned_volume(tmp_path):
    run(tmp_path, [H2_O2, "prob tv t,k=3000 rho,kg/m**3=1"])
    np.testing.assert_allclose(py_vorel.reactn.enth[:2],
                               [lib.h_r(H2[0], 298.15) - 298.15, lib.h_r(O2[0], 298.15) - 298.15], rtol=1e-12)


O2_L = -12979.0 * 1000.0 / R


@pytest.mark.parametrize("assigned, temperature, note", [
    ("", 90.17, False),          # no temperature: the reactant's own
    (" t,k=90.5", 90.5, False),  # within 1 K: kept
    (" t,k=95", 90.17, True),    # within 10 K: a note, and the reactant's own
])
def test_reactant_defined_at_one_temperature(tmp_path, assigned, temperature, note):
    report = run(tmp_path, ["reac oxid O2(L) wt%=100" + assigned + " fuel H2 wt%=100 t,k=298.15", TP])
    assert py_vorel.indx.nlm[()] == 2
    assert py_vorel.reactn.rtemp[0] == temperature
    assert py_vorel.reactn.enth[0] == pytest.approx(O2_L, rel=1e-15)
    assert py_vorel.inpt.hpp[0] == pytest.approx(O2_L / (2 * AW["O"]), rel=1e-14)
    lines = [" NOTE! REACTANT O2(L)          HAS BEEN DEFINED FOR TEMPERATURE   90.17K ONLY.",
             " YOUR TEMPERATURE ASSIGNMENT   95.00 IS NOT = BUT <10 K FROM THIS VALUE. (REACT)"]
    if note:
        assert message(report, lines[0]) == lines
    else:
        assert lines[0] not in report


@pytest.mark.parametrize("reactants, lines", [
    ("oxid O2(L) wt%=100 t,k=101 fuel H2 wt%=100 t,k=298.15",
     [" REACTANT O2(L)          HAS BEEN DEFINED FOR THE TEMPERATURE   90.17K ONLY.",
      " YOUR TEMPERATURE ASSIGNMENT  101.00 IS MORE THAN 10 K FROM THIS VALUE. (REACT)"]),
    ("fuel H2 wt%=100 t,k=100 oxid O2 wt%=100 t,k=298.15",
     [" YOUR ASSIGNED TEMPERATURE  100.00K FOR H2             ",
      "IS OUTSIDE ITS TEMPERATURE RANGE  160.00 TO  7200.00K (REACT)"]),
    ("fuel Al(cr) wt%=100 t,k=950 oxid O2 wt%=100 t,k=298.15",      # limits of both records
     [" YOUR ASSIGNED TEMPERATURE  950.00K FOR Al(cr)         ",
      "IS OUTSIDE ITS TEMPERATURE RANGE  200.00 TO   933.61K (REACT)"]),
    ("fuel Xyz wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",     # not in the library
     [" YOUR ASSIGNED TEMPERATURE  298.15K FOR Xyz            ",
      "IS OUTSIDE ITS TEMPERATURE RANGE20000.00 TO     0.00K (REACT)"]),
])
def test_temperature_the_library_cannot_serve(tmp_path, reactants, lines):
    report = run(tmp_path, ["reac " + reactants, TP])
    assert py_vorel.indx.nlm[()] == 0
    assert message(report, lines[0]) == lines
    assert " ERROR IN REACTANTS DATASET (INPUT)" in report
    if lines[0].startswith(" YOUR ASSIGNED"):
        assert text(py_vorel.cdata.energy[0]) == " " * 15


@pytest.mark.parametrize("prob, fails", [("prob hp p,bar=1 h/r=0", True), (TP, False)])
def test_reactant_without_temperature(tmp_path, prob, fails):
    report = run(tmp_path, ["reac fuel H2 wt%=100 oxid O2 wt%=100 t,k=298.15", prob])
    line = " TEMPERATURE MISSING FOR REACTANT NO. 1(REACT)"
    if fails:
        assert py_vorel.indx.nlm[()] == 0 and message(report, line)[0] == line
    else:
        # Formula from the library, no enthalpy.
        assert py_vorel.indx.nlm[()] == 2 and line not in report
        assert py_vorel.reactn.enth[0] == 0.0 and py_vorel.reactn.rmw[0] == pytest.approx(2 * AW["H"])


def test_first_missing_amount_becomes_100(tmp_path):
    report = run(tmp_path, ["reac oxid O2 t,k=298.15 oxid N2 wt%=50 t,k=298.15 fuel H2 wt%=100 t,k=298.15", TP])
    assert message(report, " WARNING!!  AMOUNT MISSING FOR REACTANT  1.") == [
        " WARNING!!  AMOUNT MISSING FOR REACTANT  1.", " PROGRAM SETS WEIGHT PERCENT = 100. (REACT)"]
    ip = py_vorel.inpt
    assert elements() == ["O", "N", "H"]
    np.testing.assert_allclose(py_vorel.reactn.pecwt[:3], [100 / 150, 50 / 150, 1.0], rtol=1e-15)
    assert ip.wp[0] == 150.0
    m_o2, m_n2 = 2 * AW["O"], 2 * AW["N"]
    assert ip.am[0] == pytest.approx(150 / (100 / m_o2 + 50 / m_n2), rel=1e-14)
    np.testing.assert_allclose(ip.b0p[:2, 0], [100 * 2 / m_o2 / 150, 50 * 2 / m_n2 / 150], rtol=1e-14)
    h = (100 * lib.h_r(O2[0], 298.15) / m_o2 + 50 * lib.h_r(lib.nasa(lib.FITS["N2"][0]), 298.15) / m_n2) / 150
    assert ip.hpp[0] == pytest.approx(h, rel=1e-10)


@pytest.mark.parametrize("reactants", [
    "oxid O2 wt%=50 t,k=298.15 fuel H2 wt%=100 t,k=298.15 oxid N2 t,k=298.15",  # second of its kind
    "oxid O2 moles=1 t,k=298.15 fuel H2 t,k=298.15",                           # moles
])
def test_missing_amount_that_cannot_be_supplied(tmp_path, reactants):
    report = run(tmp_path, ["reac " + reactants, TP])
    n = 3 if "N2" in reactants else 2
    line = " AMOUNT MISSING FOR REACTANT NO.%2d(REACT)" % n
    assert message(report, line)[0] == line
    assert py_vorel.indx.nlm[()] == 0
    assert py_vorel.reactn.pecwt[n - 1] == 0.0


def test_amounts_in_moles(tmp_path):
    run(tmp_path, ["reac oxid O2 moles=1 t,k=298.15 fuel H2 moles=2 t,k=298.15", TP])
    ip = py_vorel.inpt
    m_h2, m_o2 = 2 * AW["H"], 2 * AW["O"]
    np.testing.assert_allclose(ip.wp, [m_o2, 2 * m_h2], rtol=1e-15)
    np.testing.assert_array_equal(py_vorel.reactn.pecwt[:2], [1.0, 2.0])   # moles stay as given
    assert elements() == ["O", "H"]
    np.testing.assert_allclose(ip.b0p[:2, 1], [0.0, 2 / m_h2], rtol=1e-14)
    assert ip.oxf[0] == pytest.approx(m_o2 / (2 * m_h2), rel=1e-14)


def test_oxidants_only_stand_on_the_fuel_side(tmp_path):
    report = run(tmp_path, ["reac oxid H2 wt%=50 t,k=298.15 oxid O2 wt%=50 t,k=298.15", TP])
    ip = py_vorel.inpt
    assert [text(f) for f in py_vorel.cdata.fox[:2]] == [" " * 8, " " * 8]
    m_h2, m_o2 = 2 * AW["H"], 2 * AW["O"]
    assert (ip.wp[0], ip.wp[1], ip.am[0]) == (0.0, 100.0, 0.0)
    assert ip.am[1] == pytest.approx(100 / (50 / m_h2 + 50 / m_o2), rel=1e-14)
    np.testing.assert_allclose(ip.b0p[:2, 1], [0.5 * 2 / m_h2, 0.5 * 2 / m_o2], rtol=1e-14)
    h = 0.5 * lib.h_r(H2[0], 298.15) / m_h2 + 0.5 * lib.h_r(O2[0], 298.15) / m_o2
    assert ip.hpp[1] == pytest.approx(h, rel=1e-10)
    assert ip.vpls[1] == pytest.approx(2 * 0.5 / m_h2, rel=1e-14)
    assert ip.vmin[1] == pytest.approx(-2 * 2 * 0.5 / m_o2, rel=1e-14)
    np.testing.assert_array_equal(py_vorel.reactn.pecwt[:2], [0.5, 0.5])
    assert ip.oxf[0] == 0.0
    assert any(line.startswith("  : H2   ") for line in report)


FUEL = "fuel H2 wt%=100 t,k=298.15"
O2_DENSE, N2_DENSE = "oxid O2 wt%=50 t,k=298.15 rho,g/cc=1.14", "oxid N2 wt%=50 t,k=298.15 rho,g/cc=0.8"


@pytest.mark.parametrize("reactants, expected", [
    ((FUEL, O2_DENSE, N2_DENSE), 100 / (50 / 1.14 + 50 / 0.8)),
    ((FUEL, O2_DENSE, "oxid N2 wt%=50 t,k=298.15"), 0.0),     # a reactant without density: unknown
    ((FUEL, "oxid O2 wt%=50 t,k=298.15", N2_DENSE), 100 / (50 / 0.8)),   # the sum restarts after it
    ((O2_DENSE, N2_DENSE, FUEL), 0.0),          # a fuel without density clears the oxidant's too
])
def test_density_of_a_side(tmp_path, reactants, expected):
    run(tmp_path, ["reac " + " ".join(reactants), TP])
    assert py_vorel.inpt.rh[0] == pytest.approx(expected, rel=1e-14)


def test_element_not_in_the_element_table(tmp_path):
    report = run(tmp_path, ["reac fuel X XX 1 h,j/mol=0 wt%=100 oxid O2 wt%=100 t,k=298.15", TP])
    assert message(report, " XX NOT FOUND IN BLOCKDATA (REACT)")
    assert py_vorel.indx.nlm[()] == 0


SYMBOLS = ["H", "HE", "LI", "BE", "B", "C", "N", "O", "F", "NE", "NA", "MG", "AL", "SI", "P", "S", "CL",
           "AR", "K", "CA", "SC"]


def test_more_than_twenty_elements(tmp_path):
    formulas = [" ".join(s + " 1" for s in SYMBOLS[i:i + 7]) for i in (0, 7, 14)]
    reac = ["fuel F%d %s h,j/mol=0 wt%%=10" % (k, f) for k, f in enumerate(formulas, 1)]
    report = run(tmp_path, ["reac"] + reac + [TP])
    assert message(report, " MORE THAN 20 ELEMENTS IN THE REACTANTS (REACT)")
    assert py_vorel.indx.nlm[()] == 0
    assert [text(s).rstrip() for s in py_vorel.cdata.elmt] == SYMBOLS[:20]


@pytest.mark.parametrize("fault", sorted(lib.broken_libraries()))
def test_unreadable_library_fails_the_case_and_the_next_run_is_normal(tmp_path, fault):
    data, reason = lib.broken_libraries()[fault]
    report = run(tmp_path, [H2_O2, TP], data)
    assert py_vorel.indx.nlm[()] == 0
    assert message(report, " ERROR READING %s/thermo.lib: %s (REACT)" % (tmp_path, reason))
    assert " ERROR IN REACTANTS DATASET (INPUT)" in report

    run(tmp_path, [H2_O2, TP])
    assert elements() == ["H", "O"]
    assert py_vorel.inpt.hpp[1] == pytest.approx(lib.h_r(H2[0], 298.15) / (2 * AW["H"]), rel=1e-12)


def test_nothing_happens_without_libraries():
    py_vorel.kio_comm.read_d[()] = 0
    py_vorel.indx.nlm[()] = 7
    py_vorel.inpt.wp[:] = [3.0, 4.0]
    py_vorel.react()
    assert py_vorel.indx.nlm[()] == 7
    np.testing.assert_array_equal(py_vorel.inpt.wp, [3.0, 4.0])


def test_library_not_open_outside_a_run():
    py_vorel.kio_comm.read_d[()] = 1
    py_vorel.reactn.nreac[()] = 1
    py_vorel.cdata.rname[0] = b"H2".ljust(15)
    py_vorel.cdata.energy[0] = b"lib".ljust(15)
    py_vorel.indx.nlm[()] = 7
    py_vorel.react()
    assert py_vorel.indx.nlm[()] == 0
