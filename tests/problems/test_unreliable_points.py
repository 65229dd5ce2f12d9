"""Points the engine itself calls unreliable, or loses after their equilibrium converged,
are recorded so: never as converged."""

import pytest

import vorel

H2O2AR = "reac name H2 mol=2 t,k=300 name O2 mol=1 t,k=300 name Ar mol=17 t,k=300"
AIR = "reac oxid Air wt%=100 t,k=300"


@pytest.mark.parametrize("prob, reactants, expected, status", [
    # barely faster than sound: the shock iteration runs out of passes
    ("prob shock p,bar=0.1 t,k=300 u1=402.8 incd eq", H2O2AR, [("incident", 1, "unreliable", "no_convergence")], 1),
    # Air's data end at 6000 K: a frozen shocked gas beyond them is lost, not extrapolated
    ("prob shock p,bar=0.1 t,k=300 u1=3573.6,4674.9 incd refl froz", AIR,
     [("incident", 1, "converged", None), ("incident", 2, "failed", "temperature_range"),
      ("reflected", 1, "failed", "temperature_range")], 3),
    # the reflected shock's first trial leaves the data's range: the point is lost, not converged
    ("prob shock p,bar=0.1 t,k=300 u1=4259.4 incd refl eq", H2O2AR,
     [("incident", 1, "converged", None), ("reflected", 1, "failed", "temperature_range")], 3),
])
def test_a_point_the_engine_gives_up_is_no_converged_point(tmp_path, prob, reactants, expected, status):
    case = tmp_path / "shock.inp"
    case.write_text("\n".join([prob, reactants, "output siunit", "end"]) + "\n")
    result = vorel.run(str(case), recover=False)
    points = result["outcome"]["cases"][0]["points"]
    assert [(p["station"], p["index"], p["status"], p["kind"]) for p in points] == expected
    assert result["status"] == status
    unreliable = [p for p in points if p["status"] != "converged"]
    assert all(p["messages"] for p in unreliable)
    assert any(p["messages"][-1]["text"] in line for p in unreliable for line in result["lines"])


def test_tables_show_an_unreliable_point_in_its_status():
    reactants = [vorel.Reactant(name, amount=n, basis="mole", temperature=300)
                 for name, n in (("H2", 2), ("O2", 1), ("Ar", 17))]
    table = vorel.shock(reactants, p=0.1, t=300, u1=[402.8]).table
    assert table["status"].tolist() == ["unreliable"]
    row = table.iloc[0]
    assert row["kind"] == "no_convergence" and "ANSWERS NOT RELIABLE" in row["message"]


ALUMINA = "reac fuel Al(cr) wt%=40 t,k=298.15 fuel H2(L) wt%=60 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188"
H2O2 = "reac fuel H2(L) wt%=100 t,k=20.271 oxid O2(L) wt%=100 t,k=90.188"


@pytest.mark.parametrize("prob, reactants, station, rule, lost", [
    # liquid alumina frozen at the chamber: no liquid data below its melting point
    ("prob rocket frozen nfz=1 p,bar=70 o/f=2 pi/p=10,100 sup=5,10", ALUMINA, ("pi/p", 1),
     "K IS MORE THAN 50 K BELOW THE TEMPERATURE RANGE ( 2327.00 TO 6000.00 K) OF Al2O3(L) (FROZEN)", 3),
    # the frozen gas below 0.8 of the data's lowest temperature
    ("prob rocket frozen nfz=1 p,bar=50 o/f=6 pi/p=10,1e4,1e7,1e8 sup=5", H2O2, ("pi/p", 3),
     "K IS BELOW 80 PERCENT OF THE LOWEST TEMPERATURE OF THE DATA, 200.00 K (FROZEN)", 2),
])
def test_a_stopped_frozen_expansion_says_its_rule_and_the_columns_it_lost(tmp_path, prob, reactants, station,
                                                                         rule, lost):
    case = tmp_path / "rocket.inp"
    case.write_text("\n".join([prob, reactants, "end"]) + "\n")
    result = vorel.run(str(case), recover=False)
    record = result["outcome"]["cases"][0]
    stopped = record["points"][-1]
    assert (stopped["station"], stopped["index"], stopped["frozen"]) == (*station, True)
    assert (stopped["status"], stopped["kind"]) == ("failed", "temperature_range")
    assert stopped["messages"][0]["text"].endswith(rule)
    said = f"THE FROZEN EXPANSION STOPPED: {lost} MORE EXIT COLUMNS NOT COMPUTED (ROCKET)"
    assert [m["text"] for m in record["messages"]] == [said]
    assert result["status"] == 3
    (line,) = result["lines"]
    assert f"point {stopped['number']} lost: " in line and rule in line and said in line
    assert "expand in equilibrium, or freeze later (a larger nfz)" in line
