"""What the property-report writers store besides the report: the plot rows of the
requested variables, rockt.sonvel and the below-trace list, from state set in Python
(outside a run the writers write no line but store all of these)."""

import math

import numpy as np
import pytest

import py_vorel

RR = 8314.51
SENTINEL = -7.25
IPLT = 3


def texts(names, size=15):
    return np.array([n.ljust(size).encode() for n in names], dtype="S%d" % size)


def set_page(siunit=1, eql=1, gonly=0, plot=()):
    """Two points of a page with distinct property values; plot rows start after IPLT."""
    p = py_vorel.prtout
    p.ppp[:2] = [10.0, 1.5]
    p.ttt[:2] = [3000.0, 2200.0]
    p.vlm[:2] = [250.0, 1400.0]
    p.hsum[:2] = [-120.0, -480.0]
    p.ssum[:2] = [1.9, 2.1]
    p.wm[:2] = [14.5, 15.5]
    p.totn[:2] = [0.068, 0.064]
    p.cpr[:2] = [1.2, 0.6]
    p.gammas[:2] = [1.13, 1.19]
    p.dlvpt[:2] = [-1.02, -1.001]
    p.dlvtp[:2] = [1.4, 1.05]
    p.pltout[:] = SENTINEL
    py_vorel.indx.npt[()] = 2
    py_vorel.indx.iplt[()] = IPLT
    py_vorel.kio_comm.makeio[()] = 1
    py_vorel.miscl.siunit[()] = siunit
    py_vorel.miscr.r[()] = RR / 1000 if siunit else RR / 4184
    py_vorel.miscl.eql[()] = eql
    py_vorel.miscl.gonly[()] = gonly
    py_vorel.miscl.moles[()] = 0
    py_vorel.miscl.massf[()] = 0
    py_vorel.miscl.short_bn[()] = 0
    py_vorel.rockt.rkt[()] = 0
    py_vorel.rockt.page1[()] = 1
    py_vorel.rockt.iopt[()] = 0
    py_vorel.miscr.oxfl[()] = 2.5
    py_vorel.miscr.eqrat[()] = 0.9
    py_vorel.miscr.trace[()] = 0.0
    py_vorel.reactn.nreac[()] = 0
    py_vorel.inpt.rh[:] = 0.0
    py_vorel.inpt.vmin[:] = [-4.0, 0.0]
    py_vorel.inpt.vpls[:] = [0.0, 2.0]
    py_vorel.cdata.fox[0] = b"oxid    "
    py_vorel.indx.ng[()] = 0
    py_vorel.indx.ngc[()] = 0
    py_vorel.indx.nplt[()] = len(plot)
    py_vorel.cdata.pltvar[:len(plot)] = texts(plot)


def expected_properties(siunit):
    """The plotted property values of the two points, from set_page's state."""
    p = py_vorel.prtout
    r = RR / 1000 if siunit else RR / 4184
    P, T, V, H, S = (np.array(a[:2]) for a in (p.ppp, p.ttt, p.vlm, p.hsum, p.ssum))
    return {
        "p": P if siunit else P / 1.01325,       # one atmosphere is 1.01325 bar
        "t": T,
        "rho": (1e5 if siunit else 100.0) / V,
        "h": H * r,
        "u": (H - (P * 1e5) * (V * 1e-5) / RR) * r,   # pv in J/kg over R
        "g": (H - T * S) * r,
        "s": S * r,
        "m": np.array(p.wm[:2]),
        "mw": 1 / np.array(p.totn[:2]),
        "cp": np.array(p.cpr[:2]) * r,
        "gam": np.array(p.gammas[:2]),
        "son": np.sqrt(RR * np.array(p.gammas[:2]) * T / np.array(p.wm[:2])),
        "dlvtp": np.array(p.dlvtp[:2]),
        "dlvpt": np.array(p.dlvpt[:2]),
        "o/f": np.full(2, 2.5),
        "%f": np.full(2, 100 / 3.5),
        "f/a": np.full(2, 0.4),
        "eqrat": np.full(2, 0.9),
        "phi": np.full(2, 2.0 / (4.0 * 2.5)),
    }


def write_page():
    py_vorel.out1()
    py_vorel.out2()
    py_vorel.out3()


def column(m):
    return py_vorel.prtout.pltout[IPLT:IPLT + 2, m]


def untouched(m):
    return np.all(py_vorel.prtout.pltout[:, m] == SENTINEL)


ALL_PROPERTIES = [("p", "p"), ("t", "t"), ("rho", "rho"), ("h", "h"), ("u", "u"), ("g", "g"), ("s", "s"),
                  ("m", "m"), ("mw", "mw"), ("cp", "cp"), ("gam", "gam"), ("son", "son"), ("dlnt", "dlvtp"),
                  ("dlnp", "dlvpt"), ("o/f", "o/f"), ("%f", "%f"), ("f/a", "f/a"), ("r,ce", "eqrat"),
                  ("phi", "phi")]


@pytest.mark.parametrize("siunit", [1, 0])
def test_every_property_lands_in_its_column(siunit):
    names = [name for name, _ in ALL_PROPERTIES]
    set_page(siunit=siunit, plot=names)
    write_page()
    want = expected_properties(siunit)
    for m, (name, quantity) in enumerate(ALL_PROPERTIES):
        assert column(m) == pytest.approx(want[quantity], rel=1e-12), name
    # Only the rows of the page: the rows before and after keep what they held.
    assert np.all(py_vorel.prtout.pltout[:IPLT, :len(names)] == SENTINEL)
    assert np.all(py_vorel.prtout.pltout[IPLT + 2:, :] == SENTINEL)
    assert py_vorel.rockt.sonvel[:2] == pytest.approx(want["son"], rel=1e-12)


# name, eql, gonly, the quantity its column receives (None: out2 leaves it alone).
NAME_RULES = [
    ("h2o", 1, 0, "h"),            # a lower-case first letter is a property
    ("H2O", 1, 0, None),           # an upper-case one is not (a species, for out3)
    ("t1", 1, 0, None),            # a "1" after the first character: a point-1 value
    ("tfz", 1, 0, None),           # frozen names only in frozen results
    ("tfz", 0, 0, "t"),
    ("t", 0, 0, None),
    ("hfr", 0, 0, "h"),
    ("dlntfz", 0, 0, None),        # frozen results have no derivative rows
    ("temperature", 1, 0, "t"),
    ("pressure", 1, 0, "p"),
    ("phi,eq", 1, 0, "phi"),
    ("son vel", 1, 0, "son"),
    ("gammas", 1, 0, "gam"),
    ("mw", 1, 1, "m"),             # gases only: the molecular weight is M
    ("mw", 1, 0, "mw"),
    ("mach", 1, 0, None),
    ("pran", 1, 0, None),          # transport values come from out4
    ("cond", 1, 0, None),
    ("vis", 1, 0, None),
    ("cpfz", 0, 0, "cp"),
    ("Rho", 1, 0, None),
]


@pytest.mark.parametrize("eql, gonly", sorted({(e, g) for _, e, g, _ in NAME_RULES}))
def test_plot_names_recognised_by_their_rules(eql, gonly):
    rules = [(name, q) for name, e, g, q in NAME_RULES if (e, g) == (eql, gonly)]
    set_page(eql=eql, gonly=gonly, plot=[name for name, _ in rules])
    write_page()
    want = expected_properties(1)
    for m, (name, quantity) in enumerate(rules):
        if quantity is None:
            assert untouched(m), name
        else:
            assert column(m) == pytest.approx(want[quantity], rel=1e-12), name


def test_a_later_name_for_the_same_property_takes_its_column():
    set_page(plot=["t", "temp"])
    write_page()
    assert untouched(0)
    assert column(1) == pytest.approx([3000.0, 2200.0])


@pytest.mark.parametrize("page1, iopt, skip", [(1, 0, 0), (0, 0, 2), (0, 1, 3), (0, 2, 3)])
def test_rocket_pages_after_the_first_skip_their_leading_points(page1, iopt, skip):
    set_page(plot=["t", "o/f"])
    py_vorel.indx.npt[()] = 5
    py_vorel.prtout.ttt[:5] = [3000.0, 2900.0, 2800.0, 2700.0, 2600.0]
    py_vorel.rockt.rkt[()] = 1
    py_vorel.rockt.page1[()] = page1
    py_vorel.rockt.iopt[()] = iopt
    py_vorel.out2()
    rows = py_vorel.prtout.pltout
    kept = 5 - skip
    assert list(rows[IPLT:IPLT + kept, 0]) == [3000.0 - 100 * i for i in range(skip, 5)]
    assert list(rows[IPLT:IPLT + kept, 1]) == [2.5] * kept
    assert np.all(rows[IPLT + kept:, :2] == SENTINEL)


def test_plot_rows_stop_at_row_500():
    set_page(plot=["t"])
    py_vorel.indx.iplt[()] = 499
    py_vorel.out2()
    assert py_vorel.prtout.pltout[499, 0] == 3000.0
    assert np.all(py_vorel.prtout.pltout[:499, 0] == SENTINEL)


# Products of the composition tests: three gases, then condensed entries; X(cr) and
# W(cr) are two entries of one substance each.
PRODUCTS = ["H2O", "OH", "O2", "X(cr)", "X(cr)", "W(cr)", "W(cr)", "V(L)"]
MOLES = [[0.04, 0.032], [1e-8, 2e-7], [0.005, 0.0], [0.002, 0.0], [0.0, 0.003], [0.0, 0.0], [0.0, 0.001],
         [0.0, -1e-9]]
MW = [18.01528, 17.00734, 31.9988, 40.0, 40.0, 60.0, 60.0, 70.0]


def set_products(massf=0, trace=0.0):
    py_vorel.indx.ng[()] = 3
    py_vorel.indx.ngc[()] = len(PRODUCTS)
    py_vorel.cdata.prod[1:len(PRODUCTS) + 1] = texts(PRODUCTS)
    py_vorel.comp.en[:len(PRODUCTS), :2] = MOLES
    py_vorel.therm.mw[:len(PRODUCTS)] = MW
    py_vorel.miscl.massf[()] = massf
    py_vorel.miscr.trace[()] = trace
    py_vorel.cdata.omit[1:10] = texts(["zz"] * 9)


@pytest.mark.parametrize("massf", [0, 1])
def test_species_columns_and_shared_rows(massf):
    plot = ["H2O", "h2o", "X(cr)", "*O2", "OH", "V(L)", "W(cr)", "O2 "]
    set_page(plot=plot)
    set_products(massf=massf)
    write_page()
    en = np.array(MOLES)
    frac = en * np.array(MW)[:, None] if massf else en / np.array([0.068, 0.064])
    assert column(0) == pytest.approx(frac[0], rel=1e-12)
    # 'h2o' is the enthalpy, not the species: names are compared case included.
    assert column(1) == pytest.approx(expected_properties(1)["h"], rel=1e-12)
    # The second entry of X(cr) fills its point and keeps the first entry's elsewhere.
    assert column(2) == pytest.approx([frac[3, 0], frac[4, 1]], rel=1e-12)
    # A "*" put in front of the product's name also names it.
    assert column(3) == pytest.approx(frac[2], rel=1e-12)
    assert column(4) == pytest.approx(frac[1], rel=1e-12)
    # A condensed entry with no moles (or negative ones) is 0.
    assert list(column(5)) == [0.0, 0.0]
    assert column(6) == pytest.approx([0.0, frac[6, 1]], rel=1e-12)
    # The first plot variable naming a product takes it.
    assert untouched(7)


@pytest.mark.parametrize("trace, listed", [
    (0.0, ["OH", "V(L)"]),
    # The limit is the trace itself when one is given.
    (1e-9, ["V(L)"]),
    (0.5, ["OH", "O2", "X(cr)", "W(cr)", "V(L)"]),
])
def test_below_trace_list(trace, listed):
    set_page()
    set_products(trace=trace)
    write_page()
    # W(cr): its first entry is below trace at both points and listed, until the second
    # entry, present at point 2, prints the shared row and takes the name off again.
    # H2O (0.5 and more) is never listed; the list ends where the names stop.
    names = [n.decode().strip() for n in py_vorel.cdata.omit[1:len(listed) + 2]]
    assert names == listed + ["zz"]


def test_frozen_results_have_no_composition_columns():
    set_page(eql=0, plot=["H2O"])
    set_products()
    write_page()
    assert untouched(0)
    assert [n.decode().strip() for n in py_vorel.cdata.omit[1:3]] == ["zz", "zz"]
