"""Incident and reflected shock waves run through the driver: every point against
independent Rankine-Hugoniot solutions on Cantera (the same species data), in equilibrium
and frozen, the sections of the report, the points that cannot be shocks."""

import os

import pytest

import py_vorel
from support import assert_reviewed
from support import bundled
from support import run_case
from support import thermo_lib_writer as lib
from support import wave_reference as wr
from support.thermp import burcat_gas

prtout, shocks, inpt = py_vorel.prtout, py_vorel.shocks, py_vorel.inpt
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "examples")
TOLERANCE = 5e-4
T1, P1 = 300.0, 0.1
IONS = [("e-", "ELECTRON GAS"), ("NO+", "NO+"), ("O2+", "O2+"), ("O-", "O-"), ("Ar+", "Ar+")]


def gases():
    """The standard library's gases and the charged species of air and argon."""
    return lib.standard_gases() + [burcat_gas(name, key) for name, key in IONS]


def write_library(directory):
    lib.write_library(os.path.join(str(directory), "thermo.lib"), gases(), lib.standard_condensed(),
                      lib.standard_reactants())


def run(tmp_path, lines):
    write_library(tmp_path)
    # A problem dataset leaves the detonation trace switch as it was: every run here
    # starts without it.
    py_vorel.miscl.detdbg[()] = 0
    return run_case(tmp_path, lines, read_data=1)


def rows(report, label):
    """The values of the first report row with this label."""
    line = next(l for l in report if l[:16] == " " + label.ljust(15))
    return [float(line[16 + 9 * k:25 + 9 * k]) for k in range((len(line) - 16) // 9)]


GASES = {
    "air": ("Air", lambda: lib.standard_reactants()[0]),
    "argon": ("Ar", lambda: next(e for e in lib.standard_gases() if e.name == "Ar")),
}
# Gas, speeds (m/s) and whether ions are considered.
SERIES = [("air", [1000.0, 2000.0, 3000.0], False), ("air", [3000.0, 4000.0], True),
          ("argon", [1000.0, 1500.0, 2000.0], False)]
# The passes of a case asking for every kind, in the order of their sections: the shock,
# its gas ahead's pass (for a reflected one) and the reference's kind of shocked gas.
SECTIONS = [(" SHOCKED GAS (2)--INCIDENT--EQUILIBRIUM", None, "eq"),
            (" SHOCKED GAS (5)--REFLECTED--FROZEN", 0, "gas2"),
            (" SHOCKED GAS (5)--REFLECTED--EQUILIBRIUM", 0, "eq"),
            (" SHOCKED GAS (2)--INCIDENT--FROZEN", None, "frozen"),
            (" SHOCKED GAS (5)--REFLECTED--FROZEN", 3, "frozen"),
            (" SHOCKED GAS (5)--REFLECTED--EQUILIBRIUM", 3, "eq")]


# Frozen passes take "Air", a reactant record whose data end at 6000 K, as it is: a point
# whose shocked gas would be hotter is lost with the message, and the pass ends there
# (gas 2 at 4000 m/s is at 6500 K, gas 5 behind 3000 m/s at 7900 K); a pass left without
# points has no section. Per series: the speeds each section lacks, and the messages.
BEYOND = {("air", False): ({4: [3000.0]}, 1),
          ("air", True): ({3: [4000.0], 4: [3000.0, 4000.0], 5: [4000.0]}, 2)}
BEYOND_DATA = "K IS ABOVE THE TEMPERATURE RANGE OF THE DATA FOR Air             (TO  6000.00 K) (HCALC)"


def reference(name):
    return wr.Case(gases(), [(GASES[name][1](), 1.0)])


def sections(report):
    """The lines of each shocked-gas section, in their order."""
    starts = [k for k, line in enumerate(report) if line.startswith(" SHOCKED GAS (")]
    return [(report[a], report[a:b]) for a, b in zip(starts, starts[1:] + [len(report)])]


@pytest.fixture(scope="module", params=SERIES, ids=lambda s: f"{s[0]}-{'ions' if s[2] else 'neutral'}")
def series(request, tmp_path_factory):
    """A case with every kind of pass for one series of speeds: its sections."""
    name, speeds, ions = request.param
    report = run(tmp_path_factory.mktemp("shock"),
                 [f"prob shock p,bar={P1} t,k={T1} u1={','.join(map(str, speeds))} incd refl eq froz"
                  + (" ions" if ions else ""), f"reac oxid {GASES[name][0]} wt%=100 t,k={T1}", "outp siunit", "end"])
    return name, speeds, ions, sections(report), report


@pytest.mark.parametrize("section", range(len(SECTIONS)))
def test_shocks_against_rankine_hugoniot_solutions(series, section):
    name, speeds, ions, found, report = series
    heading, ahead, trial = SECTIONS[section]
    beyond, messages = BEYOND.get((name, ions), ({}, 0))
    present = [k for k in range(len(SECTIONS)) if len(beyond.get(k, [])) < len(speeds)]
    assert [h for h, _ in found] == [SECTIONS[k][0] for k in present]
    assert sum(line.endswith(BEYOND_DATA) for line in report) == messages
    assert not any("NO CONVERGENCE" in line for line in report)
    if section not in present:
        return
    lines = found[present.index(section)][1]
    assert len(rows(lines, "P, BAR")) == len(speeds) - len(beyond.get(section, []))
    case = reference(name)
    for k, u1 in enumerate(speeds):
        if u1 in beyond.get(section, []):
            continue
        if ahead is None:
            want = case.incident_shock(u1, T1, P1, trial, ions)
            got = dict(p=rows(lines, "P, BAR")[k] / P1, t=rows(lines, "T, K")[k] / T1,
                       rho=rows(lines, "RHO2/RHO1")[k], u2=rows(lines, "U2, M/SEC")[k], v2=rows(lines, "V2, M/SEC")[k])
        else:
            incident = case.incident_shock(u1, T1, P1, SECTIONS[ahead][2], ions)
            want = case.reflected_shock(incident, T1, P1, trial, ions)
            got = dict(p=rows(lines, "P, BAR")[k] / P1, t5=rows(lines, "T, K")[k], speed=rows(lines, "U5, M/SEC")[k])
        for q, value in got.items():
            assert value == pytest.approx(want[q], rel=TOLERANCE), (u1, q)


@pytest.mark.parametrize("name", ["air_shock", "h2o2_ar_shock"])
def test_report_matches_the_reviewed_file(tmp_path, name):
    """The examples' reports on the test library, line by line against reviewed files. A
    file in golden/ changes only with a deliberate change of the report."""
    with open(os.path.join(EXAMPLES, name + ".inp")) as f:
        lines = f.read().split("\n")[:-1]
    report = run(tmp_path, lines)
    assert_reviewed(report, os.path.join(GOLDEN, name + ".out"))


def test_a_shock_no_faster_than_sound_is_dropped(tmp_path):
    # Air at 300 K carries sound at 347 m/s: the first and the last speed make no shock.
    report = run(tmp_path, ["prob shock p,bar=0.1 t,k=300 u1=300,1000,347 incd froz", "reac oxid Air wt%=100 t,k=300",
                            "outp siunit", "end"])
    dropped = [k for k, line in enumerate(report) if line.endswith("M/SEC OF THE INITIAL GAS:")]
    assert len(dropped) == 2
    assert report[dropped[0] - 1] == ""
    assert report[dropped[0]] == " WARNING!!  u1=   300.0 M/SEC IS NOT ABOVE THE SOUND SPEED   347.2 M/SEC OF THE INITIAL GAS:"
    assert report[dropped[0] + 1] == " POINT  1 IS DROPPED (SHCK)"
    assert report[dropped[1] + 1] == " POINT  3 IS DROPPED (SHCK)"
    assert shocks.nsk == 1 and py_vorel.indx.npt == 1 and shocks.u1[0] == 1000.0
    want = reference("air").incident_shock(1000.0, T1, P1, "frozen")
    assert prtout.ppp[0] / P1 == pytest.approx(want["p"], rel=TOLERANCE)
    assert rows(report, "U2, M/SEC") == [pytest.approx(want["u2"], abs=0.006)]


def test_speeds_and_mach_numbers_complete_each_other(tmp_path):
    # Point 1 by its speed, point 2 by its Mach number, each from its own unshocked gas.
    run(tmp_path, ["prob shock p,bar=0.1,0.2 t,k=300,400 u1=1000,0 mach1=0,3 incd froz",
                   "reac oxid Air wt%=100 t,k=298.15", "outp siunit", "end"])
    case = reference("air")
    a = [case.gas1(300.0, 0.1)["a"], case.gas1(400.0, 0.2)["a"]]
    assert shocks.mach1[0] == pytest.approx(1000.0 / a[0], rel=1e-6)
    assert shocks.u1[1] == pytest.approx(3.0 * a[1], rel=1e-6)
    assert shocks.a1 == pytest.approx(a[1], rel=1e-6)
    for k, (t1, p1) in enumerate([(300.0, 0.1), (400.0, 0.2)]):
        want = case.incident_shock(float(shocks.u1[k]), t1, p1, "frozen")
        assert prtout.ppp[k] / p1 == pytest.approx(want["p"], rel=TOLERANCE)
        assert prtout.ttt[k] / t1 == pytest.approx(want["t"], rel=TOLERANCE)
    # After the case every reactant stands at the first point's temperature.
    assert py_vorel.reactn.rtemp[0] == 300.0


def test_debug_trace_starts_from_the_ideal_gas_shock(tmp_path):
    report = run(tmp_path, ["prob shock p,bar=0.1 t,k=300 mach1=2 incd froz dbg", "reac oxid Air wt%=100 t,k=300",
                            "outp siunit", "end"])
    first = next(line for line in report if line.startswith(" ITR NO.="))
    g, m = float(shocks.gamma1), 2.0
    p = (2.0 * g * m * m - g + 1.0) / (g + 1.0)
    t = (2.0 / (m * m) + g - 1.0) * p / (g + 1.0)
    assert first == " ITR NO.=  1   P2/P1 =%9.4f   T2/T1 =%9.4f   RHO2/RHO1 = 0.000000" % (p, t)
    assert sum(line.startswith(" ITR NO.=") for line in report) == sum(line.startswith(" MAX.COR.=") for line in report) + 1


def test_each_pass_gives_its_plot_rows(tmp_path):
    # Three speeds, incident and reflected in equilibrium: three rows of gas 2, then
    # three of gas 5, each with the shocked gas's values.
    report = run(tmp_path, ["prob shock p,bar=0.1 t,k=300 u1=1000,2000,3000 incd refl eq",
                            "reac oxid Air wt%=100 t,k=300", "outp siunit plot p t son", "end"])
    plot = [[float(x) for x in line.split()] for line in (tmp_path / "case.plt").read_text().splitlines()]
    found = dict(sections(report))
    expected = []
    for heading in (" SHOCKED GAS (2)--INCIDENT--EQUILIBRIUM", " SHOCKED GAS (5)--REFLECTED--EQUILIBRIUM"):
        lines = found[heading]
        expected += zip(rows(lines, "P, BAR"), rows(lines, "T, K"), rows(lines, "SON VEL,M/SEC"))
    assert len(plot) == 6
    for got, want in zip(plot, expected):
        assert got == pytest.approx(want, rel=1e-4)


# ---------------------------------------------------------------- hot frozen shocks
# On the bundled library, whose N2, O2 and Ar data end at 6000 K: above it a frozen gas
# takes the third range the library builds for every product gas, as the equilibrium
# path does; extrapolating the second one turned the Cp of N2 negative near 12000 K.

FORMULAS = {"N2": [("N", 2.0)], "O2": [("O", 2.0)], "Ar": [("AR", 1.0)]}


@pytest.fixture(scope="module")
def bundled_library(tmp_path_factory):
    return bundled.compiled_library(tmp_path_factory)


def bundled_shock(tmp_path, library, reactants, speeds, kinds):
    """A shock case on the bundled library: its sections, the speeds the engine used, and
    the reference on the coefficient sets it read for the reactants."""
    amounts = " ".join(f"name {name} mol={n} t,k=300" for name, n in reactants)
    report = bundled.run(tmp_path, library, [f"prob shock p,bar=0.01 t,k=300 {speeds} {kinds}",
                                             f"reac {amounts}", "outp siunit"])
    names = [bundled.text(py_vorel.cdata.prod, j).lstrip("*") for j in range(int(py_vorel.indx.ngc) + 1)]
    entries = []
    for name, _ in reactants:
        j = names.index(name)
        sets = [list(map(float, py_vorel.therm.coef[j - 1, :, s])) for s in range(3)]
        entries.append(lib.Entry(name, FORMULAS[name], wr.formula_weight(lib.Entry(name, FORMULAS[name], 0.0)), sets))
    case = wr.Case(entries, [(e, n) for e, (_, n) in zip(entries, reactants)])
    u1 = [float(u) for u in py_vorel.shocks.u1[:int(py_vorel.shocks.nsk)]]
    return sections(report), u1, case, report


@pytest.mark.parametrize("reactants, speeds", [
    ([("N2", 1.0)], "u1=3000,4000,5000"),
    ([("Ar", 0.79), ("O2", 0.21)], "mach1=4,8"),
])
def test_hot_frozen_shocks_take_the_third_range(tmp_path, bundled_library, reactants, speeds):
    found, u1, case, report = bundled_shock(tmp_path, bundled_library, reactants, speeds, "incd froz refl froz")
    assert [h for h, _ in found] == [" SHOCKED GAS (2)--INCIDENT--FROZEN", " SHOCKED GAS (5)--REFLECTED--FROZEN"]
    (_, incident), (_, reflected) = found
    assert max(rows(reflected, "T, K")) > 9000.0  # well into the third range
    for k, u in enumerate(u1):
        want2 = case.incident_shock(u, 300.0, 0.01, "frozen")
        want5 = case.reflected_shock(want2, 300.0, 0.01, "frozen")
        got = dict(p=rows(incident, "P, BAR")[k] / 0.01, t=rows(incident, "T, K")[k] / 300.0,
                   rho=rows(incident, "RHO2/RHO1")[k], p5=rows(reflected, "P, BAR")[k] / 0.01,
                   t5=rows(reflected, "T, K")[k])
        want = dict(p=want2["p"], t=want2["t"], rho=want2["rho"], p5=want5["p"], t5=want5["t5"])
        for q in got:
            assert got[q] == pytest.approx(want[q], rel=TOLERANCE), (u, q)
    for _, lines in found:
        assert min(rows(lines, "Cp, KJ/(KG)(K)")) > 0.5
        assert all(1.2 < g < 1.7 for g in rows(lines, "GAMMAs"))
    assert not any("WARNING" in line for line in report)


@pytest.mark.parametrize("speeds, kinds, hot", [
    ("u1=2000", "incd refl eq froz", "(5)--REFLECTED"),  # gas 2 at 3800 K, gas 5 at 8800 K
    ("u1=4000", "incd eq froz", "(2)--INCIDENT"),        # gas 2 at 14700 K
])
def test_a_gas_that_cannot_react_is_the_same_frozen_and_in_equilibrium(tmp_path, bundled_library, speeds, kinds,
                                                                        hot):
    found, _, _, _ = bundled_shock(tmp_path, bundled_library, [("Ar", 1.0)], speeds, kinds)
    by_heading = dict(found)  # the reflected frozen pass after the equilibrium one is the later
    assert rows(by_heading[f" SHOCKED GAS {hot}--FROZEN"], "T, K")[0] > 8000.0
    for shock in ("(2)--INCIDENT", "(5)--REFLECTED")[:len(found) // 2]:
        eq, froz = (by_heading[f" SHOCKED GAS {shock}--{kind}"] for kind in ("EQUILIBRIUM", "FROZEN"))
        for label in ("P, BAR", "T, K", "H, KJ/KG", "S, KJ/(KG)(K)", "Cp, KJ/(KG)(K)", "GAMMAs"):
            # the two iterations stop within their 5e-5 step of the same state
            assert rows(eq, label) == pytest.approx(rows(froz, label), rel=2e-5), (shock, label)


def test_reactant_data_that_end_lose_the_point_with_the_message(tmp_path):
    """Air, a reactant record whose data end at 6000 K: the frozen incident shock at
    4000 m/s would be at 6500 K; the point is lost with the message, the slower ones kept."""
    report = run(tmp_path, ["prob shock p,bar=0.1 t,k=300 u1=2000,4000 incd froz", "reac oxid Air wt%=100 t,k=300",
                            "outp siunit", "end"])
    (_, lines), = [s for s in sections(report) if s[0] == " SHOCKED GAS (2)--INCIDENT--FROZEN"]
    assert len(rows(lines, "T, K")) == 1
    assert any(line.startswith(" T =") and line.endswith(BEYOND_DATA) for line in report)
