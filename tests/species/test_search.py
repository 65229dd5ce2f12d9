"""Species selection: the products of the case's elements from "thermo.lib", their
numbering and data, the components, the only and omit lists, and the failures."""

import numpy as np
import pytest

import py_vorel
from support import thermo_lib_writer as lib

CASE = ["reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=75 t,k=298.15 oxid N2 wt%=25 t,k=298.15",
        "prob tp p,bar=1 t,k=3000"]
H2_O2 = ["reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "prob tp p,bar=1 t,k=3000"]
# Reactants with formula and enthalpy given: the reactants need no library.
H2_O2_GIVEN = ["reac fuel H2 H 2 h,j/mol=0 wt%=100 oxid O2 O 2 h,j/mol=0 wt%=100", "prob tp p,bar=1 t,k=3000"]

GASES = {e.name: e for e in lib.standard_gases()}
CONDENSED = lib.standard_condensed()


def text(a):
    return a.tobytes().decode()


def names(first, last):
    return [text(py_vorel.cdata.prod[j]).rstrip() for j in range(first, last + 1)]


elements = lib.case_elements
run = lib.run_with_library


def test_selection_of_a_c_h_o_n_case(tmp_path):
    report = run(tmp_path, CASE)
    assert elements() == ["C", "H", "O", "N"]
    gases = ["H", "H2", "O", "O2", "OH", "H2O", "*C", "CO", "CO2", "CH4", "*N", "N2", "NO"]
    condensed = ["H2O(cr)", "H2O(cr)", "H2O(L)"]      # Ar, Al, NaOH, Al(cr), Al(L): not of the case
    ix = py_vorel.indx
    assert (ix.ng[()], ix.nc[()], ix.ngc[()], ix.ngp1[()], ix.nspx[()]) == (13, 3, 16, 14, 16)
    assert names(1, 16) == gases + condensed
    np.testing.assert_array_equal(py_vorel.therm.tg, lib.TG)
    assert text(py_vorel.cdata.thdate) == lib.DATE

    th, a = py_vorel.therm, py_vorel.miscr.a
    for j, name in enumerate(gases, start=1):
        e = GASES[name]
        np.testing.assert_array_equal(th.coef[j - 1], np.array(e.sets).T, err_msg=name)
        assert th.mw[j - 1] == e.mw
        atoms = dict(e.formula)
        np.testing.assert_array_equal(a[:4, j - 1], [atoms.get(s, 0.0) for s in ("C", "H", "O", "N")])
    for k, e in enumerate(CONDENSED[:3], start=1):
        np.testing.assert_array_equal(th.cft[k - 1], e.sets[0])
        assert (th.temp[0, k - 1], th.temp[1, k - 1]) == (e.tlow, e.thigh)
        assert th.mw[13 + k - 1] == e.mw
        np.testing.assert_array_equal(a[:4, 13 + k - 1], [0, 2, 1, 0])
    np.testing.assert_array_equal(ix.ifz[:4], [1, 2, 3, 0])
    # Components: the single-atom gases H, O, *C, *N.
    np.testing.assert_array_equal(ix.jx[:4], [7, 1, 3, 11])
    np.testing.assert_array_equal(py_vorel.trnp.jcm[:4], [7, 1, 3, 11])
    assert not any("NaOH" in line or "WARNING" in line for line in report)

    # The species list, three to a line.
    start = report.index("  SPECIES BEING CONSIDERED IN THIS SYSTEM")
    dates = [GASES[n].date for n in gases] + [e.date for e in CONDENSED[:3]]
    cells = ["  %-6s  %-15s" % (d, n) for d, n in zip(dates, gases + condensed)]
    expected = [" (CONDENSED PHASE MAY HAVE NAME LISTED SEVERAL TIMES)",
                "  LAST thermo.inp UPDATE: " + lib.DATE, ""]
    expected += ["".join(cells[i:i + 3]) for i in range(0, len(cells), 3)]
    assert report[start - 1] == "" and report[start + 1:start + 1 + len(expected)] == expected


def test_short_report_has_no_species_list(tmp_path):
    report = run(tmp_path, CASE + ["outp short"])
    assert py_vorel.indx.ngc[()] == 16
    assert not any("SPECIES BEING CONSIDERED" in line for line in report)


def test_omit_takes_starred_species_and_element_entries_stand_in(tmp_path):
    run(tmp_path, CASE + ["omit C N"])
    ix = py_vorel.indx
    assert names(1, ix.ngc[()]) == ["H", "H2", "O", "O2", "OH", "H2O", "CO", "CO2", "CH4", "N2", "NO",
                                    "H2O(cr)", "H2O(cr)", "H2O(L)"]
    # C and N have no single-atom gas left: element entries after the products, in element order.
    assert (ix.ng[()], ix.ngc[()], ix.nspx[()]) == (11, 14, 16)
    assert [text(py_vorel.cdata.prod[j]) for j in (15, 16)] == ["C" + " " * 14, "N" + " " * 14]
    np.testing.assert_array_equal(ix.jx[:4], [15, 1, 3, 16])
    np.testing.assert_array_equal(py_vorel.trnp.jcm[:4], [15, 1, 3, 16])
    np.testing.assert_array_equal(py_vorel.miscr.a[:4, 14], [1, 0, 0, 0])
    np.testing.assert_array_equal(py_vorel.miscr.a[:4, 15], [0, 0, 0, 1])
    assert py_vorel.therm.mw[14] == 12.0107 and py_vorel.therm.mw[15] == 14.0067
    assert py_vorel.miscr.atwt[0] == 12.0107 and py_vorel.miscr.atwt[3] == 14.0067
    assert py_vorel.therm.cp[14] == 2.5 and py_vorel.therm.cp[15] == 2.5


AL_O2 = ["reac fuel Al(cr) wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15", "prob tp p,bar=1 t,k=3000"]


@pytest.mark.parametrize("only, unmatched", [
    ("Al(cr) O2 O Al", []),
    ("Al(cr) O2 AL(cr) O Al", ["AL(cr)"]),     # a misspelled name: warned, the rest runs
])
def test_only_list_keeps_every_range_of_a_listed_phase(tmp_path, only, unmatched):
    report = run(tmp_path, AL_O2 + ["only " + only])
    ix = py_vorel.indx
    assert elements() == ["AL", "O"]
    assert (ix.ng[()], ix.nc[()], ix.ngc[()]) == (3, 2, 5)
    # The list grew by the second range of Al(cr): the unmatched name moved past it. (The
    # count itself is cleared again when the reader looks for a next case.)
    assert names(1, 5 + len(unmatched)) == ["O", "O2", "Al", "Al(cr)", "Al(cr)"] + unmatched
    for k, e in enumerate(CONDENSED[3:5], start=1):
        np.testing.assert_array_equal(py_vorel.therm.cft[k - 1], e.sets[0])
        assert py_vorel.therm.temp[1, k - 1] == e.thigh
    np.testing.assert_array_equal(ix.ifz[:3], [1, 2, 0])
    np.testing.assert_array_equal(ix.jx[:2], [3, 1])
    warnings = [line for line in report if "WARNING" in line]
    assert warnings == [" WARNING!!  %-15s NOT A PRODUCT IN thermo.lib FILE (SEARCH)" % n for n in unmatched]
    for line in warnings:
        assert report[report.index(line) - 1] == ""


@pytest.mark.parametrize("only, element", [
    ("H2 H", "O"),      # no product of O among the listed species
    ("Xyz", "H"),       # nothing kept at all: the first element
])
def test_an_element_without_products_ends_the_run(tmp_path, only, element):
    second_case = ["reac fuel CH4 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
                   "prob tp p,bar=1 t,k=3000", "end"]
    report = run(tmp_path, H2_O2 + ["only " + only, "end"] + second_case)
    assert py_vorel.indx.ngc[()] == 0
    at = report.index(" PRODUCT SPECIES CONTAINING THE ELEMENT %-2s MISSING" % element)
    assert report[at - 1:at + 3] == ["", report[at], "", " " * 13 + "FATAL ERROR (SEARCH)"]
    assert not any("SPECIES BEING CONSIDERED" in line for line in report)
    # The run ends: the second case is never read.
    assert not any("reac fuel CH4" in line for line in report)
    assert elements() == ["H", "O"]


def big_library(gases, condensed):
    """H2 and O2, then diatomic H gases and condensed water entries up to the counts given:
    no single-atom gas, so H and O need element entries."""
    h2, o2 = GASES["H2"], GASES["O2"]
    filler = [lib.Entry("HH%03d" % k, [("H", 2.0)], 2.01588, h2.sets) for k in range(gases - 2)]
    ice = CONDENSED[0]
    solids = [lib.Entry("ICE%03d" % k, ice.formula, ice.mw, ice.sets, ranges=1, phase=1, tlow=200.0,
                        thigh=250.0) for k in range(condensed)]
    return lib.library_bytes([h2, o2] + filler, solids)


@pytest.mark.parametrize("gases, condensed, fits", [
    (500, 0, True),
    (501, 0, False),     # a 501st gas
    (2, 299, True),
    (2, 300, False),     # a 300th condensed entry
    (500, 99, False),    # 599 species: no room for the two element entries
])
def test_storage_limits(tmp_path, gases, condensed, fits):
    report = run(tmp_path, H2_O2, big_library(gases, condensed))
    ix = py_vorel.indx
    message = [" INSUFFICIENT STORAGE FOR PRODUCTS-SEE REFDOC,", "   PART 2, PAGE 39. (SEARCH)"]
    if fits:
        assert (ix.ng[()], ix.nc[()], ix.ngc[()], ix.nspx[()]) == (gases, condensed, gases + condensed,
                                                                   gases + condensed + 2)
        assert message[0] not in report
    else:
        assert ix.ngc[()] == 0
        at = report.index(message[0])
        assert report[at - 1:at + 2] == [""] + message
        assert not any("SPECIES BEING CONSIDERED" in line for line in report)


@pytest.mark.parametrize("fault", sorted(lib.broken_libraries()))
def test_unreadable_library_ends_the_run_and_the_next_run_is_normal(tmp_path, fault):
    data, reason = lib.broken_libraries()[fault]
    report = run(tmp_path, H2_O2_GIVEN, data)
    assert py_vorel.indx.ngc[()] == 0
    at = report.index(" ERROR READING %s/thermo.lib: %s (SEARCH)" % (tmp_path, reason))
    assert report[at - 1] == ""
    assert not any("SPECIES BEING CONSIDERED" in line for line in report)

    run(tmp_path, H2_O2)
    assert names(1, py_vorel.indx.ngc[()]) == ["H", "H2", "O", "O2", "OH", "H2O", "H2O(cr)", "H2O(cr)", "H2O(L)"]


def test_nothing_happens_without_libraries():
    py_vorel.kio_comm.read_d[()] = 0
    py_vorel.indx.ngc[()] = 77
    py_vorel.indx.ng[()] = 66
    py_vorel.search()
    assert (py_vorel.indx.ngc[()], py_vorel.indx.ng[()]) == (77, 66)


def test_library_not_open_outside_a_run():
    py_vorel.kio_comm.read_d[()] = 1
    py_vorel.indx.ngc[()] = 77
    py_vorel.search()
    assert py_vorel.indx.ngc[()] == 0
