"""The package's reader of the keyword input as text: its cases and datasets are the ones
the engine reads, the lines it writes read back to the same lists, and the reactants it
names are those the reac datasets give."""

import numpy as np
import pytest

import py_vorel
from vorel import _runner, keywords, recovery

H2_O2 = "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15"


@pytest.mark.parametrize("lines, datasets_of_cases", [
    # comments: a blank line, "!" and "#" first, a lone character in the first column
    (["! a comment", "prob tp p,bar=1", "x", "#t,k=400", "   t,k=3000 o/f=8", "", H2_O2, "end"],
     [[("prob", ["prob tp p,bar=1", "   t,k=3000 o/f=8"]), ("reac", [H2_O2])]]),
    # keywords by their first four letters, as written: "Reac" continues the dataset
    # before it; "ending" ends the case; what follows the last end is no case
    (["problem tp p,bar=1 t,k=3000 o/f=8", "reactants fuel H2 wt%=100 t,k=298.15", "Reac oxid O2 wt%=100",
      "ending", "prob tp p,bar=2"],
     [[("prob", ["problem tp p,bar=1 t,k=3000 o/f=8"]),
       ("reac", ["reactants fuel H2 wt%=100 t,k=298.15", "Reac oxid O2 wt%=100"])]]),
    (["prob tp p,bar=1 t,k=3000 o/f=8", H2_O2, "end", "prob tp p,bar=10", "end"],
     [[("prob", ["prob tp p,bar=1 t,k=3000 o/f=8"]), ("reac", [H2_O2])], [("prob", ["prob tp p,bar=10"])]]),
])
def test_cases_and_datasets_are_the_engines(lines, datasets_of_cases):
    cases = keywords.split_cases(lines)
    assert [[(key, ls) for key, ls in case] for case in cases] == datasets_of_cases
    # the engine reads as many cases from the same lines
    assert _runner.run(lines, report=False).record["cases_read"] == len(cases)


def test_an_input_that_compiles_a_library_has_no_cases_apart():
    assert keywords.split_cases(["thermo", "    200.000  1000.000", "END PRODUCTS", "prob tp", "end"]) is None


def test_a_list_longer_than_a_line_goes_on_and_reads_back_whole():
    temperatures = [f"{300 + 7.123456789 * k:.9f}" for k in range(51)]
    groups = [["tp", []], ["p,bar", ["1", "10"]], ["t,k", temperatures], ["o/f", ["8"]]]
    lines = keywords.problem_lines(groups)
    assert len(lines) > 5 and all(len(line) <= keywords.WIDTH for line in lines)
    assert keywords.problem_groups(lines) == groups
    assert recovery._read_counts(groups) == {"ratio": 1, "p": 2, "t": 51}
    np.testing.assert_allclose(py_vorel.inpt.t[:51], [float(t) for t in temperatures], rtol=1e-15)


def test_short_prob_lines_stay_on_one_line():
    groups = [["case", []], ["ab", []], ["hp", []], ["p(atm)", ["2"]], ["t,k", ["3800"]], ["phi", ["1"]]]
    assert keywords.problem_lines(groups) == ["prob case=ab hp p(atm)=2 t,k=3800 phi=1"]


@pytest.mark.parametrize("lines, named", [
    ([H2_O2], [("H2", False), ("O2", False)]),
    # a formula of its own, on a continuation line; a property before any reactant
    (["reac t,k=300 name fuelx C 1 H 4 wt%=100", "   oxid O2x wt%=100"], [("fuelx", True), ("O2x", False)]),
    # the name is the label after fuel; a number there names none; other datasets do not count
    (["prob tp p,bar=1 t,k=300", "only H2O", "reac fuel 12 wt%=100 oxid=LOX wt%=100", "end"], [("LOX", False)]),
])
def test_reactants_named_by_the_reac_datasets(lines, named):
    assert keywords.reactants(lines) == named
