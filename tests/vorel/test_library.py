"""The bundled library as data: search, the not-in-library message, the Cantera export
against the engine's own species functions, and the plots."""

import math
import os
import re

import numpy as np
import pytest

pd = pytest.importorskip("pandas")

import py_vorel  # noqa: E402
import vorel  # noqa: E402
from support import run_case  # noqa: E402


@pytest.mark.parametrize("pattern, name, phase", [
    ("RP-1", "RP-1", "liquid"),   # a fuel by its trade name: the reactant entry
    ("O2(L)", "O2(L)", "liquid"),  # the name of liquid oxygen
    ("H2O", "H2O", "gas"),
    ("CH4", "CH4(L)", "liquid"),   # by formula: the gas and the cryogenic liquid
    ("al*", "Al(cr)", "condensed"),
])
def test_species_search(pattern, name, phase):
    table = vorel.species(pattern)
    row = table[table["name"] == name].iloc[0]
    assert row["phase"] == phase
    assert {"formula", "t_low_K", "t_high_K", "hf_kJ_per_mol", "molecular_weight"} <= set(table.columns)


def test_species_search_values():
    h2o = vorel.species("H2O").set_index("name").loc["H2O"]
    assert h2o["hf_kJ_per_mol"] == pytest.approx(-241.8, abs=0.2)
    assert h2o["t_low_K"] == 200 and h2o["t_high_K"] >= 6000
    assert set(vorel.species("C12H23")["name"]) >= {"RP-1"}
    assert vorel.species("no-such-thing").empty


def test_an_unknown_species_names_the_closest(tmp_path):
    with pytest.raises(ValueError, match=r"O2L is not in the library; closest names: O2, O2\(L\)"):
        vorel.equilibrium([vorel.Reactant("H2"), vorel.Reactant("O2L", role="oxid")], "tp", p=1, t=3000)
    case = tmp_path / "bad.inp"
    case.write_text("prob tp p,bar=1 t,k=3000\nreac fuel H2x wt%=100 t,k=298.15\n     oxid O2 wt%=100 t,k=298.15\nend\n")
    from support import run_python
    done = run_python(f"from vorel import cli; import sys; sys.exit(cli.main(['run', {str(case)!r}]))")
    assert done.returncode == 1
    assert "H2x is not in the library; closest names: H2" in done.stderr
    assert "(REACT)" in done.stderr  # the engine's own message stays
    # the keyword input keeps the library's names: a common name is told its entry
    case.write_text("prob rocket p,bar=20 o/f=1.6\nreac fuel MMH wt%=100 t,k=298.15\n"
                    "     oxid N2O4(L) wt%=100 t,k=298.15\nend\n")
    done = run_python(f"from vorel import cli; import sys; sys.exit(cli.main(['run', {str(case)!r}]))")
    assert done.returncode == 1 and "MMH is CH3NHNH2(L) in the library" in done.stderr
    with pytest.raises(ValueError, match=re.escape("only: MMH is CH3NHNH2(L) in the library")):
        vorel.equilibrium([vorel.Reactant("MMH"), vorel.Reactant("NTO", role="oxid")], p=1, t=3000, only=["MMH"])


SPECIES = ["H2O", "OH", "CO2", "O2", "H2", "CH4", "Al(L)", "Al2O3(L)"]


def engine_functions(directory, t, names):
    """cp/R, h/RT and s/R of the named products at t, from the engine's library."""
    run_case(directory, [f"prob tp p,bar=1 t,k={t}", "reac fuel CH4 wt%=100 t,k=298.15", "     oxid O2 wt%=100 t,k=298.15",
                         "     oxid Al(cr) wt%=1 t,k=298.15", "only " + " ".join(names), "end"], read_data=1)
    prod = [bytes(x).decode().strip() for x in py_vorel.cdata.prod]
    th = py_vorel.therm
    out = {}
    for j in range(1, int(py_vorel.indx.ngc[()]) + 1):
        out.setdefault(prod[j], (th.cp[j - 1], th.h0[j - 1], th.s[j - 1]))
    return out


def test_cantera_export_gives_the_engines_cp_h_s(tmp_path):
    ct = pytest.importorskip("cantera")
    from vorel import cli

    cli.compile_library(str(tmp_path))
    path = tmp_path / "species.yaml"
    written = vorel.export_cantera(SPECIES, str(path))
    assert written == SPECIES
    gas = ct.Solution(str(path), "gas")
    assert set(gas.species_names) == set(SPECIES[:6])
    loaded = {s.name: s for s in ct.Species.list_from_file(str(path))}
    checked = 0
    for t in (400.0, 1500.0, 2500.0, 3000.0):
        for name, (cp, h, s) in engine_functions(tmp_path, t, SPECIES).items():
            thermo = loaded[name].thermo
            if not thermo.min_temp <= t <= thermo.max_temp:
                continue
            R = ct.gas_constant
            assert thermo.cp(t) / R == pytest.approx(cp, rel=1e-9), (name, t)
            assert thermo.h(t) / (R * t) == pytest.approx(h, rel=1e-9, abs=1e-9), (name, t)
            assert thermo.s(t) / R == pytest.approx(s, rel=1e-9), (name, t)
            checked += 1
    assert checked >= 20


def test_export_errors(tmp_path):
    with pytest.raises(ValueError, match="H2Ox is not in the library"):
        vorel.export_cantera(["H2Ox"], str(tmp_path / "x.yaml"))
    with pytest.raises(ValueError, match="RP-1 is a reactant entry"):
        vorel.export_cantera(["RP-1"], str(tmp_path / "x.yaml"))


def test_a_pattern_exports_each_condensed_species_as_a_phase_of_its_own(tmp_path):
    """Al* matches Al(cr) twice, as data and as a reactant entry: the data are written, and
    every condensed species loads as a stoichiometric phase with the data's g at 1 and 100
    bar; a pattern's reactant entries without data are left out with a warning."""
    ct = pytest.importorskip("cantera")
    path = str(tmp_path / "al.yaml")
    with pytest.warns(UserWarning, match=r"AlH3\(cr\) left out: reactant entries"):
        written = vorel.export_cantera("Al*", path)
    table = vorel.species("Al*").drop_duplicates("name").set_index("name")
    assert sorted(written) == sorted(n for n in table.index if n != "AlH3(cr)")
    with pytest.warns(UserWarning, match="O2.L. left out: reactant entries"):
        assert vorel.export_cantera("O2*", str(tmp_path / "o2.yaml"))
    condensed = [n for n in written if table.loc[n, "phase"] != "gas"]
    assert "Al2O3(L)" in condensed
    for name in condensed:
        phase = ct.Solution(path, name)
        t = 0.5 * (table.loc[name, "t_low_K"] + table.loc[name, "t_high_K"])
        phase.TP = t, 1e5
        g = phase.gibbs_mole
        phase.TP = t, 1e7
        assert phase.gibbs_mole == pytest.approx(g, rel=1e-12)  # no volume: g does not move with P
        species = ct.Species.list_from_file(path)
        thermo = next(s for s in species if s.name == name).thermo
        assert g == pytest.approx(thermo.h(t) - t * thermo.s(t), rel=1e-12)


def test_plots_are_saved(tmp_path):
    pytest.importorskip("matplotlib")
    result = vorel.equilibrium([vorel.Reactant("H2"), vorel.Reactant("O2", role="oxid")], "hp", p=[1, 10], o_f=[4, 6, 8])
    picture = tmp_path / "t.png"
    result.plot("o_f", "t_K", path=str(picture), by="p_bar")
    assert picture.read_bytes()[:4] == b"\x89PNG"
    with pytest.raises(ValueError, match="'isp_m_s' is not a column"):
        result.plot("o_f", "isp_m_s")
    table = tmp_path / "t.csv"
    result.table.to_csv(table, index=False)
    from vorel import cli
    assert cli.main(["plot", str(table), "t_K", "x_H2O", "x_OH", "--quiet"]) == 0
    assert (tmp_path / "t.png").stat().st_size > 1000
    assert cli.main(["plot", str(table), "o_f", "nothing"]) == 1


@pytest.mark.parametrize("name, defined", [("Al2O3(L)", False), ("Al(L)", False), ("MgO(L)", False),
                                           ("H2O(cr)", True), ("H2O", True)])
def test_a_heat_of_formation_only_where_the_entry_gives_one(name, defined):
    """A phase whose data lie above (or below) 298.15 K and that gives no value has none."""
    hf = vorel.species(name).set_index("name").loc[name, "hf_kJ_per_mol"]
    assert math.isnan(hf) != defined


def test_a_pattern_that_is_no_text_is_refused():
    with pytest.raises(ValueError, match="the pattern is a text"):
        vorel.species(123)


# ---------------------------------------------------------------- propellant ingredients

@pytest.mark.parametrize("name, entry, density", [
    ("hydrazine", "N2H4(L)", 1004.0), ("MMH", "CH3NHNH2(L)", 874.0), ("udmh", "(CH3)2NNH2(L)", 786.0),
    ("NTO", "N2O4(L)", 1433.0), ("AP", "NH4ClO4(cr)", 1950.0), ("LOX", "O2(L)", 1141.0),
    ("LH2", "H2(L)", 70.85), ("HMX", "C4H8N8O8(cr)", 1905.0), ("kerosene", "RP-1", 810.0),
])
def test_ingredients_by_the_names_engineers_use(name, entry, density):
    table = vorel.species(name)
    assert set(table["name"]) == {entry}  # the entry it stands for, nothing that merely contains it
    assert (table["density_kg_m3"] == density).all()


def test_every_ingredient_points_to_one_library_entry():
    from vorel import library

    seen = {}
    for item in library.ingredients():
        assert library.in_library(item.entry), item.entry
        assert item.density > 0 and item.density_t > 0 and item.source, item.name
        for key in (item.name, *item.aliases):
            assert seen.setdefault(key.upper(), item.entry) == item.entry, key  # no name for two entries
            assert key == item.entry or not library.in_library(key), key  # nor the name of another entry
    # the gas of an ingredient's formula has no density
    assert math.isnan(library.density("N2H4")) and library.density("hydrazine") == library.density("N2H4(L)")


def test_a_rocket_by_common_names_has_its_bulk_density_and_density_impulse():
    by_names = vorel.rocket([vorel.Reactant("MMH"), vorel.Reactant("NTO", role="oxid")], pc=20, o_f=[1.6, 2.0],
                            sup=[50]).table
    by_entries = vorel.rocket([vorel.Reactant("CH3NHNH2(L)"), vorel.Reactant("N2O4(L)", role="oxid")], pc=20,
                              o_f=[1.6, 2.0], sup=[50]).table
    pd.testing.assert_frame_equal(by_names, by_entries)
    for _, row in by_names.iterrows():
        of = row["o_f"]
        assert row["rho_bulk_kg_m3"] == pytest.approx(1.0 / (1.0 / (1.0 + of) / 874.0 + of / (1.0 + of) / 1433.0),
                                                      rel=1e-12)
        if row["station"] != "chamber":
            assert row["isp_rho_kg_m2s"] == pytest.approx(row["isp_m_s"] * row["rho_bulk_kg_m3"], rel=1e-12)
            assert row["ivac_rho_kg_m2s"] == pytest.approx(row["ivac_m_s"] * row["rho_bulk_kg_m3"], rel=1e-12)
    gas = vorel.rocket([vorel.Reactant("CH4"), vorel.Reactant("O2", role="oxid")], pc=20, o_f=3, sup=[50])
    assert gas.table["rho_bulk_kg_m3"].isna().all() and "no density for CH4, O2" in gas.notes[0]
    # a case that fails as a whole (LH2 is defined at 20.27 K only) keeps its failed rows
    failed = vorel.rocket([vorel.Reactant("LH2"), vorel.Reactant("LOX", role="oxid")], pc=50, o_f=6, sup=[40]).table
    assert (failed["status"] == "failed").all() and "DEFINED FOR THE TEMPERATURE" in failed["message"][0]
