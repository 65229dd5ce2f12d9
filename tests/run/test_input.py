"""The keyword datasets of a case and the state they leave in the blocks."""

import numpy as np
import pytest

import py_vorel
from support import run_case, store_lines

# Reactants with formulas and enthalpies: no library lookup is needed.
REAC = ["reac fuel CH4 C 1 H 4 h,kj/mol=-74.6 wt%=100 t,k=298.15",
        "     oxid O2 O 2 h,j/mol=0 wt%=100 t,k=298.15"]
M_CH4 = 12.0107 + 4 * 1.00794
M_O2 = 2 * 15.9994


def read(lines):
    """Reads one case straight from buffered lines (no run): the state is what input left,
    not reset by a further call at the end of the input. Returns the insertion list."""
    py_vorel.reactn.nreac = 0
    store_lines(lines + ["end"])
    py_vorel.kio_comm.nline = 0
    py_vorel.kio_comm.read_d = 1
    ensert = np.full(20, b"?" * 15, dtype="S15")
    py_vorel.input(True, True, ensert)
    return ensert


def run(tmp_path, lines):
    """Runs one case; returns the report without the empty lines that close it."""
    py_vorel.reactn.nreac = 0
    out = run_case(tmp_path, lines + ["end"], read_data=1)
    while out and out[-1] == "":
        out.pop()
    return out


def text(arr):
    return arr.tobytes().decode()


@pytest.mark.parametrize("prob, member, expected", [
    ("tp p,bar=1,10 t,k=3000,4000", "inpt.p", [1.0, 10.0]),
    ("tp p,bar=1,10 t,k=3000,4000", "inpt.t", [3000.0, 4000.0]),
    ("tp p,psi=14.696006 t=300", "inpt.p", [1.01325]),
    ("tp p,mmhg=760 t=300", "inpt.p", [1.01325]),
    ("tp p,atm=2 t=300", "inpt.p", [2.0265]),
    ("tp p=1 t,c=25", "inpt.t", [298.15]),
    ("tp p=1 t,f=212", "inpt.t", [373.15]),
    ("tp p=1 t,r=540", "inpt.t", [300.0]),
    ("tv rho,kg/m**3=1000 t=300", "inpt.v", [100.0]),
    ("tv v,m**3/kg=0.001 t=300", "inpt.v", [100.0]),
    ("tv rho,g/cc=2,4 t=300", "inpt.v", [50.0, 25.0]),
    ("tp p=1 t=300 o/f=2", "inpt.oxf", [2.0]),
    ("tp p=1 t=300 f/a=0.5", "inpt.oxf", [2.0]),
    ("tp p=1 t=300 %fuel=25", "inpt.oxf", [3.0]),
    ("rocket p,bar=50 pi/p=10,100 sup=2,5 sub=1.5 ac=2 nfz=2", "rockt.pcp", [10.0, 100.0]),
    ("rocket p,bar=50 pi/p=10,100 sup=2,5 sub=1.5 ac=2 nfz=2", "rockt.supar", [2.0, 5.0]),
    ("rocket p,bar=50 pc,psia=1000", "inpt.p", [1000 / 14.696006 * 1.01325]),
    ("shock p=1 t=300 u1=1000,1500", "shocks.u1", [1000.0, 1500.0]),
    ("shock p=1 t=300 mach1=2", "shocks.mach1", [2.0]),
])
def test_problem_values(tmp_path, prob, member, expected):
    read(["prob " + prob] + REAC)
    block, name = member.split(".")
    values = getattr(getattr(py_vorel, block), name)[:len(expected)]
    assert values == pytest.approx(expected, rel=1e-12)


@pytest.mark.parametrize("prob, flags", [
    ("tp p=1 t=300", {"miscl.tp": 1, "miscl.vol": 0, "indx.np": 1, "indx.nt": 1}),
    ("hp p=1 h/r=-1000", {"miscl.hp": 1, "miscr.hsub0": -1000.0}),
    ("uv rho=1 u/r=-50", {"miscl.hp": 1, "miscl.vol": 1, "miscr.hsub0": -50.0}),
    ("sv rho=1 s/r=7.5", {"miscl.sp": 1, "miscl.vol": 1, "miscr.s0": 7.5}),
    ("tp p=1 t=300", {"miscr.hsub0": 1e30}),
    ("rocket fac p=10 ac=3 tcest=3000 mdot=100", {"rockt.rkt": 1, "rockt.fac": 1, "miscl.eql": 1,
                                                   "rockt.acat": 3.0, "rockt.tcest": 3000.0, "rockt.ma": 100.0}),
    ("ro frozen nfz=3 p=10", {"rockt.froz": 1, "rockt.nfz": 3, "rockt.tcest": 3800.0}),
    ("shock incd eq refl frozen p=1 t=300 u1=1000", {"shocks.incdeq": 1, "shocks.reflfz": 1,
                                                     "shocks.incdfz": 1, "shocks.refleq": 1, "shocks.nsk": 1}),
    ("det ions p=1 t=300", {"miscl.detn": 1, "miscl.ions": 1, "miscl.newr": 1}),
    ("tp trace=1e-5 p=1 t=300", {"miscr.trace": 1e-5}),
])
def test_problem_flags(tmp_path, prob, flags):
    read(["prob " + prob] + REAC)
    for member, value in flags.items():
        block, name = member.split(".")
        assert getattr(getattr(py_vorel, block), name)[()] == pytest.approx(value), member


@pytest.mark.parametrize("prob, case", [("case=abc tp p=1 t=300", "abc"), ("case=12 tp p=1 t=300", "12"),
                                        ("case=1a2 tp p=1 t=300", "1a2"), ("tp p=1 t=300", "")])
def test_case_name(tmp_path, prob, case):
    read(["prob " + prob] + REAC)
    assert text(py_vorel.cdata.case_bn) == case.ljust(15)


def test_lists_over_their_limits_keep_the_first_values(tmp_path):
    temps = [str(300 + 10 * k) for k in range(53)]
    lines = ["prob tp p,bar=1", "  t,k=" + " ".join(temps[:25]), "  " + " ".join(temps[25:])]
    out = run(tmp_path, lines + REAC)
    read(lines + REAC)
    assert py_vorel.indx.nt[()] == 51 and py_vorel.inpt.t[50] == 800.0
    assert " NOTE!! MAXIMUM NUMBER OF ASSIGNED     t VALUES IS 51 (INPUT)" in out


def test_options_echo(tmp_path):
    out = run(tmp_path, ["prob tp p,bar=1,10 t,k=3000,4000"] + REAC)
    at = out.index(" OPTIONS: TP=T  HP=F  SP=F  TV=F  UV=F  SV=F  DETN=F  SHOCK=F  REFL=F  INCD=F")
    assert out[at - 1] == ""
    assert out[at + 1] == " RKT=F  FROZ=F  EQL=F  IONS=F  SIUNIT=T  DEBUGF=F  SHKDBG=F  DETDBG=F  TRNSPT=F"
    assert out[at + 2:at + 9] == ["", " T,K =  3000.0000  4000.0000", "",
                                  " TRACE= 0.00E+00  S/R= 0.000000E+00  H/R= 0.000000E+00  U/R= 0.000000E+00",
                                  "", " P,BAR =     1.000000    10.000000", ""]


def test_output_options(tmp_path):
    lines = ["prob tp p=1 t=300", "outp calories short massf trace=1e-5 debug=1,3,9 xyz", "  plot p t aeat"]
    read(lines + REAC)
    assert py_vorel.miscl.siunit[()] == 0 and py_vorel.miscr.r[()] == pytest.approx(8314.51 / 4184)
    assert py_vorel.miscl.short_bn[()] == 1 and py_vorel.miscl.massf[()] == 1
    assert py_vorel.miscr.trace[()] == 1e-5
    assert list(py_vorel.miscl.debug) == [1, 0, 1, 0, 0, 0, 0, 0]
    assert py_vorel.indx.nplt[()] == 3
    assert [text(v).rstrip() for v in py_vorel.cdata.pltvar[:3]] == ["p", "t", "aeat"]
    out = run(tmp_path, lines + REAC)
    assert "  WARNING!!  DID NOT RECOGNIZE xyz             (INPUT)" in out
    assert not any(line.startswith(" OPTIONS") for line in out)          # short report
    read(["prob tp p=1 t=300", "outp si"] + REAC)                        # each case starts afresh
    assert py_vorel.miscl.siunit[()] == 1 and py_vorel.miscl.short_bn[()] == 0
    assert py_vorel.indx.nplt[()] == 0 and py_vorel.miscr.r[()] == pytest.approx(8.31451)


def test_reactant_lines(tmp_path):
    read(["prob tp p=1 t=300",
          "reac fuel CH4 C 1 H 4 h,kj/mol=-74.6 wt%=60 t,c=25 rho,kg/m**3=422.6",
          "     fuel H2 H 2 h,kcal/mol=1 wt%=40 t,f=212",
          "     oxid Air N 1.5617 O 0.41959 Ar 0.00937 h,j/mol=0 wt%=100 t,r=540"])
    r, c = py_vorel.reactn, py_vorel.cdata
    assert r.nreac[()] == 3
    assert [text(x).rstrip() for x in c.rname[:3]] == ["CH4", "H2", "Air"]
    assert list(py_vorel.indx.nfla[:3]) == [2, 1, 3]
    assert c.ratom[2, :3].tobytes() == b"N O AR"
    assert r.rnum[0, :2].tolist() == [1.0, 4.0] and r.rnum[2, 0] == 1.5617
    assert r.rtemp[:3] == pytest.approx([298.15, 373.15, 300.0])
    assert r.enth[0] == pytest.approx(-74600 / 8.31451) and r.enth[1] == pytest.approx(4184 / 8.31451)
    assert r.dens[0] == pytest.approx(0.4226) and r.dens[1] == 0.0
    assert text(c.energy[0]).rstrip() == "h,kj/mol"


@pytest.mark.parametrize("reac, message", [
    ("reac fuel CH4 C 1 cl 4 h=0 wt%=100", " WARNING!! cl              NOT RECOGNIZED (INPUT)"),
    ("reac t,k=300 fuel CH4 C 1 H 4 h=0 wt%=100",
     " WARNING!!  t,k             GIVEN BEFORE THE FIRST fuel, oxid OR name LABEL, IGNORED (INPUT)"),
    ("reac fuel CH4 C 1 H 4 h=0 wt%=100 5", " WARNING!!  LITERAL EXPECTED FOR 5              (INPUT)"),
])
def test_reactant_warnings(tmp_path, reac, message):
    out = run(tmp_path, ["prob tp p=1 t=300", reac, "     oxid O2 O 2 h=0 wt%=100"])
    assert message in out
    assert py_vorel.reactn.nreac[()] == 2


@pytest.mark.parametrize("lines, messages", [
    (["prob p=1 t=300"] + REAC, [" TYPE OF PROBLEM NOT SPECIFIED (INPUT)"]),
    (["prob tp p=1"] + REAC, [" ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT)"]),
    (["prob tp t=300"] + REAC, [" ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)"]),
    (["prob tp p=1 t=300"], [" ERROR IN REACTANTS DATASET (INPUT)"]),
    (["prob tp p=1 t=300", "reac fuel H2 H 2 h=0 moles=1 oxid O2 O 2 h=0 wt%=1"],
     [" MOLES AND WEIGHT PERCENTS SHOULD NOT BE MIXED (INPUT)"]),
    (["prob tp p=1 t=300", "reac fuel H2 H 2 h=0 wt% oxid O2 O 2 h=0 wt%=1"], [" REACTANT AMOUNT MISSING (INPUT)"]),
    (["prob tp p=1 t=300", "reac fuel H2 H 2 h=0 wt%=1 t oxid O2 O 2 h=0 wt%=1"],
     [" REACTANT TEMPERATURE MISSING (INPUT) "]),
])
def test_case_errors(tmp_path, lines, messages):
    out = run(tmp_path, lines)
    for m in messages:
        assert m in out
        assert out[out.index(m) - 1] == ""
    assert out[-1] == " FATAL ERROR IN DATASET (INPUT)" and out[-2] == ""


def test_lists_and_insertions(tmp_path):
    ensert = read(["prob tp p=1 t=300", "only H2O H2 O2 12", "omit CO", "insert C(gr) Al2O3(cr)"] + REAC)
    assert py_vorel.indx.nonly[()] == 4 and py_vorel.indx.nomit[()] == 1 and py_vorel.indx.nsert[()] == 2
    assert [text(x).rstrip() for x in py_vorel.cdata.prod[1:5]] == ["H2O", "H2", "O2", "12"]
    assert text(py_vorel.cdata.omit[1]).rstrip() == "CO"
    assert ensert[:3].tolist() == [b"C(gr)".ljust(15), b"Al2O3(cr)".ljust(15), b"?" * 15]


def test_equivalence_ratios_through_valences(tmp_path):
    read(["prob tp p=1 t=300 phi=1,0.5"] + REAC)
    stoich = 8 / M_CH4 / (4 / M_O2)                 # C +4, H +1 against O -2
    assert py_vorel.inpt.oxf[:2] == pytest.approx([stoich, stoich / 0.5], rel=1e-12)
    read(["prob tp p=1 t=300 r=2"] + REAC)
    assert py_vorel.inpt.oxf[0] == pytest.approx(stoich / 2, rel=1e-12)
    out = run(tmp_path, ["prob tp p=1 t=300 phi=1", "reac fuel X Ar 1 h=0 wt%=100 oxid Y He 1 h=0 wt%=100"])
    assert " UNABLE TO PROCESS EQUIVALENCE RATIO = 0.1000E+01(INPUT)" in out


def test_mixture_ratio_from_the_amounts(tmp_path):
    read(["prob tp p=1 t=300", "reac fuel CH4 C 1 H 4 h=0 wt%=20 oxid O2 O 2 h=0 wt%=80"])
    assert py_vorel.indx.nof[()] == 1 and py_vorel.inpt.oxf[0] == pytest.approx(4.0)
