"""Inputs that no problem can mean are refused by the command with the keyword, the value
and what to change, whatever the engine made of them (its report keeps its own messages)."""

import pytest

import vorel

H2O2 = ["reac fuel H2 wt%=100 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15"]
AIR = ["reac oxid Air wt%=100 t,k=300"]
FAILED = 1

CASES = [
    ("prob rocket equilibrium p,bar=50 o/f=6 sup=0.5", H2O2,
     "sup=0.5: an area ratio must be greater than 1 (the throat's)"),
    ("prob rocket equilibrium p,bar=50 o/f=6 sub=0.9 sup=10", H2O2,
     "sub=0.9: an area ratio must be greater than 1 (the throat's)"),
    ("prob rocket equilibrium p,bar=50 o/f=6 pi/p=1", H2O2,
     "pi/p=1: a pressure ratio Pinf/P must be greater than 1 (1 is the chamber)"),
    ("prob rocket equilibrium p,bar=50 o/f=6 pi/p=10,0,-3", H2O2,
     "case 1: pi/p=0: a pressure ratio Pinf/P must be greater than 1 (1 is the chamber); "
     "case 1: pi/p=-3: a pressure ratio"),
    ("prob rocket frozen nfz=9 p,bar=50 o/f=6 sup=10", H2O2,
     "nfz=9: the case computes 3 points (chamber, throat and exits): freeze at one of them"),
    ("prob rocket equilibrium fac ma=-100 p,bar=50 o/f=6 sup=10", H2O2,
     "ma=-100: a mass flow per area must be a positive number of kg/(s m**2)"),
    ("prob tp p,bar=1 t,k=3000 o/f=-6", H2O2, "o/f=-6: a mixture ratio must be zero or a positive number"),
    ("prob tp p,bar=1 t,k=3000 o/f=nan", H2O2,
     "o/f: not a keyword of the prob dataset, or a keyword without its values"),
    ("prob tp p,bar=0 t,k=3000 o/f=6", H2O2, "p,bar=0: a pressure must be a positive number of bar"),
    ("prob tp p,bar=1 t,k=-100 o/f=6", H2O2, "t,k=-100: a temperature must be a positive number of kelvin"),
    ("prob tv rho,kg/m**3=-1 t,k=3000 o/f=6", H2O2, "a density or specific volume must be a positive number"),
    ("prob det p,bar=-1 t,k=300 o/f=8", H2O2, "p,bar=-1: a pressure must be a positive number of bar"),
    ("prob det p,bar=1 t,k=-300 o/f=8", H2O2, "t,k=-300: a temperature must be a positive number of kelvin"),
    ("prob det p,bar=1 t,k=100000 o/f=8", H2O2, "t,k=100000: above the 20000 K that the species data reach"),
    ("prob tp p,bar=1 t,k=3000 o/f=6", ["reac fuel H2 wt%=-50 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15"],
     "wt%=-50 (reactant H2): an amount must be zero or a positive number"),
    ("prob shock p,bar=0.1 t,k=300 incd eq", AIR, "u1, mach1: a shock problem needs the speeds of its incident shocks"),
    ("prob shock p,bar=0.1 t,k=300 u1=-5 incd eq", AIR, "u1=-5: a shock speed must be a positive number of m/s"),
]


def run_input(tmp_path, lines):
    path = tmp_path / "bad.inp"
    path.write_text("\n".join(lines + ["output siunit", "end"]) + "\n")
    return vorel.run(str(path), recover=False), path


@pytest.mark.parametrize("prob, reactants, message", CASES)
def test_a_value_no_problem_can_mean_fails_the_run_naming_it(tmp_path, prob, reactants, message):
    result, path = run_input(tmp_path, [prob] + reactants)
    assert result["status"] == FAILED
    said = result["lines"][-1]
    assert said.startswith(f"the input of {path} is wrong: case 1: ")
    assert message in said
    # the engine's advice for a failed point is no answer to a wrong input
    assert "insert" not in said.split(" (see ")[0]
    assert result["outcome"]["cases"][0]["rejected"]


def test_more_reactants_than_a_case_holds_skip_the_case(tmp_path):
    """A 25th reactant would take the 24th one's place."""
    reactants = (["reac fuel H2 moles=1 t,k=298.15"] + ["     fuel H2 moles=1 t,k=298.15"] * 22
                 + ["     oxid O2 moles=1 t,k=298.15"] * 7)
    result, _ = run_input(tmp_path, ["prob tp p,bar=1 t,k=3000"] + reactants)
    assert result["status"] == FAILED
    assert "FATAL ERROR!! MORE THAN 24 REACTANTS: THE CASE IS SKIPPED (INPUT)" in result["lines"][-1]
    case = result["outcome"]["cases"][0]
    assert not case["run"] and not case["points"]


def test_a_sound_input_has_nothing_rejected(tmp_path):
    result, _ = run_input(tmp_path, ["prob rocket frozen nfz=2 p,bar=50 o/f=6 pi/p=10 sup=20"] + H2O2)
    assert result["status"] == 0 and result["outcome"]["cases"][0]["rejected"] == []


def test_a_directory_is_no_input_file(tmp_path):
    result = vorel.run(str(tmp_path))
    assert result["status"] == FAILED
    assert result["lines"] == [f"{tmp_path} is a directory: give the input file of a case (CASE.inp)"]


def test_plot_names_taken_for_one_property_are_said(tmp_path):
    """'p' also matches 'pi/p': the p column would stay empty without a word."""
    path = tmp_path / "clash.inp"
    path.write_text("\n".join(["prob rocket equilibrium p,bar=50 o/f=6 pi/p=10,100"] + H2O2
                              + ["output siunit plot p t pi/p", "end"]) + "\n")
    result = vorel.run(str(path))
    assert result["status"] == 0
    said = [line for line in result["lines"] if "PLOT VARIABLES" in line]
    assert len(said) == 1 and "PLOT VARIABLES p AND pi/p ARE TAKEN FOR ONE PROPERTY" in said[0]
    with open(result["report"]) as f:
        assert f.read().count("PLOT VARIABLES p               AND pi/p") == 1
