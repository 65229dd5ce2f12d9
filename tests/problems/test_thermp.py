"""Assigned-state problems run through the driver with an H/O library from the Burcat
database: the loops over ratios, pressures and temperatures, the columns of up to eight
points with their headings and separators, the estimates between points, failures, and
every converged point against Cantera on the species data the engine loaded."""

import math

import pytest

import py_vorel
from support import thermp as ts
from support.thermp import H2_O2, HEADING, COMBUSTION_HEADING, KIND_HEADING

indx, inpt, comp, prtout = py_vorel.indx, py_vorel.inpt, py_vorel.comp, py_vorel.prtout

H2_O2_800 = "reac fuel H2 wt%=100 t,k=800 oxid O2 wt%=100 t,k=800"


def run(tmp_path, prob, reactants=H2_O2):
    return ts.run(tmp_path, [prob, reactants, "outp plot t p", "end"])


def plot_rows(tmp_path):
    path = tmp_path / "case.plt"
    return path.read_text().splitlines() if path.exists() else []


def iterations(report):
    """Point number and iteration count of each line of the iteration trace."""
    rows = []
    for r in report:
        head, itn = r[:4].strip(), r[4:9].strip()
        if head.isdigit() and itn.isdigit() and len(r) >= 21 and "." in r[9:21]:
            rows.append((int(head), int(itn)))
    return rows


def test_two_pressures_and_three_temperatures_fill_one_column(tmp_path):
    report = run(tmp_path, "prob tp p,bar=1,10 t,k=2500,3000,3500 o/f=6")
    assert list(prtout.ttt[:6]) == [2500.0, 3000.0, 3500.0] * 2
    assert list(prtout.ppp[:6]) == [1.0] * 3 + [10.0] * 3
    assert indx.npt == 6
    mix = ts.Mixture(6.0)
    for k, (t, p) in enumerate([(2500, 1), (3000, 1), (3500, 1), (2500, 10), (3000, 10), (3500, 10)], start=1):
        ts.assert_point(k, mix.equilibrium("tp", t=t, p=p), assigned_t=t)
    assert ts.count(report, HEADING) == 1
    assert ts.count(report, KIND_HEADING["tp"]) == 1
    assert ts.separators(report) == 0
    assert len(plot_rows(tmp_path)) == 6
    # The first point is the reference each later pressure returns to; an assigned
    # temperature is never replaced by a converged one.
    assert comp.ensave == pytest.approx(1.0 / prtout.wm[0], rel=1e-12)
    assert comp.enlsav == pytest.approx(math.log(comp.ensave), abs=1e-12)
    for j in range(8):
        assert comp.sln[j] == pytest.approx(math.log(comp.en[j, 0]), abs=1e-9)
    assert inpt.t[0] == 2500.0


def test_each_new_pressure_starts_from_the_first_point(tmp_path):
    # The second pressure equals the first: its first point starts from the converged
    # reference at the very same state, the others from a neighbouring temperature.
    report = run(tmp_path, "prob tp p,bar=1,1 t,k=2000,3000,4000 o/f=6")
    itn = dict(iterations(report))
    assert sorted(itn) == [1, 2, 3, 4, 5, 6]
    assert itn[4] == 1
    assert min(itn[2], itn[3], itn[5], itn[6]) > 1
    mix = ts.Mixture(6.0)
    for k, t in enumerate([2000, 3000, 4000] * 2, start=1):
        ts.assert_point(k, mix.equilibrium("tp", t=t, p=1.0), assigned_t=t)


def test_nine_temperatures_give_columns_of_eight_and_one(tmp_path):
    temperatures = [2000.0 + 250.0 * i for i in range(9)]
    report = run(tmp_path, "prob tp p,bar=1 t,k=" + ",".join(f"{t:g}" for t in temperatures) + " o/f=6")
    # The second page holds the ninth point in column 1; columns 2..8 keep page one's.
    assert indx.npt == 1
    assert list(prtout.ttt) == [temperatures[8]] + temperatures[1:8]
    mix = ts.Mixture(6.0)
    ts.assert_point(1, mix.equilibrium("tp", t=temperatures[8], p=1.0), assigned_t=temperatures[8])
    for k in range(2, 9):
        ts.assert_point(k, mix.equilibrium("tp", t=temperatures[k - 1], p=1.0), assigned_t=temperatures[k - 1])
    assert ts.count(report, HEADING) == 2
    assert ts.separators(report) == 1
    first, second = [i for i, r in enumerate(report) if r == HEADING]
    separator = next(i for i in range(first, second) if report[i:i + 5] == [""] * 5)
    assert first < separator < second
    assert len(plot_rows(tmp_path)) == 9


def test_hp_with_three_pressures_chains_the_temperature(tmp_path):
    report = run(tmp_path, "prob hp p,bar=1,10,100 t,k=3000 o/f=6", H2_O2_800)
    assert indx.npt == 3
    assert list(prtout.ppp[:3]) == [1.0, 10.0, 100.0]
    h0, _ = ts.reactant_enthalpy(6.0, 800.0, 800.0)
    mix = ts.Mixture(6.0)
    for k, p in enumerate([1.0, 10.0, 100.0], start=1):
        ts.assert_point(k, mix.equilibrium("hp", h=h0, p=p))
    # Each point starts from the temperature of the one before; the last point ends
    # the case before its temperature is kept.
    assert inpt.t[0] == prtout.ttt[1] != prtout.ttt[0]
    assert ts.count(report, COMBUSTION_HEADING) == 1
    assert ts.count(report, KIND_HEADING["hp"]) == 1
    assert ts.separators(report) == 0


@pytest.mark.parametrize("prob, ratios, points", [
    ("prob tp p,bar=10 t,k=3000 o/f=4,6,8", [4.0, 6.0, 8.0], [(3000.0, 10.0)]),
    ("prob tp p,bar=10 t,k=2500,3500 o/f=4,8", [4.0, 8.0], [(2500.0, 10.0), (3500.0, 10.0)]),
    ("prob tp p,bar=1,10 t,k=3000 o/f=4,8", [4.0, 8.0], [(3000.0, 1.0), (3000.0, 10.0)]),
])
def test_every_mixture_ratio_gets_its_own_columns(tmp_path, prob, ratios, points):
    report = run(tmp_path, prob)
    assert ts.count(report, HEADING) == len(ratios)
    assert ts.separators(report) == len(ratios) - 1
    assert len(plot_rows(tmp_path)) == len(ratios) * len(points)
    assert indx.npt == len(points)
    assert py_vorel.miscr.oxfl == ratios[-1]
    mix = ts.Mixture(ratios[-1])
    for k, (t, p) in enumerate(points, start=1):
        ts.assert_point(k, mix.equilibrium("tp", t=t, p=p), assigned_t=t)


# s/R = 2.3 per kilogram is reached near 3300 K at 10 bar and near 3900 K at 1 kg/m3.
@pytest.mark.parametrize("kind, prob, state", [
    ("tp", "prob tp p,bar=10 t,k=3000 o/f=6", dict(t=3000.0, p=10.0)),
    ("hp", "prob hp p,bar=10 t,k=3000 o/f=6", dict(p=10.0)),
    ("sp", "prob sp p,bar=10 s/r=2.3 t,k=3000 o/f=6", dict(s=2.3, p=10.0)),
    ("tv", "prob tv rho,kg/m**3=1 t,k=3000 o/f=6", dict(t=3000.0, v=1e5)),
    ("uv", "prob uv rho,kg/m**3=1 t,k=3000 o/f=6", dict(v=1e5)),
    ("sv", "prob sv rho,kg/m**3=1 s/r=2.3 t,k=3000 o/f=6", dict(s=2.3, v=1e5)),
])
def test_each_kind_of_assigned_state(tmp_path, kind, prob, state):
    report = run(tmp_path, prob, H2_O2_800)
    h0, u0 = ts.reactant_enthalpy(6.0, 800.0, 800.0)
    if kind in ("hp", "uv"):
        state["h"] = h0 if kind == "hp" else u0
    ts.assert_point(1, ts.Mixture(6.0).equilibrium(kind, **state), assigned_t=state.get("t"))
    assert indx.npt == 1
    first = COMBUSTION_HEADING if kind in ("hp", "uv") else HEADING
    i = report.index(first)
    assert report[i - 4:i + 4] == ["", "", "", "", first, "", KIND_HEADING[kind], ""]
    assert ts.count(report, HEADING) + ts.count(report, COMBUSTION_HEADING) == 1
    assert py_vorel.miscl.eql == 1


def test_without_a_report_the_columns_are_still_processed(tmp_path):
    # The report writers run for every column all the same: they keep the plot values.
    report = ts.run(tmp_path, ["prob tp p,bar=1,10 t,k=2500,3500 o/f=6", H2_O2, "outp plot t p", "end"],
                    make_out_files=0)
    assert report is None
    rows = [[float(v) for v in r.split()] for r in plot_rows(tmp_path)]
    assert rows == [[2500.0, 1.0], [3500.0, 1.0], [2500.0, 10.0], [3500.0, 10.0]]
    mix = ts.Mixture(6.0)
    for k, (t, p) in enumerate([(2500, 1), (3500, 1), (2500, 10), (3500, 10)], start=1):
        ts.assert_point(k, mix.equilibrium("tp", t=t, p=p), assigned_t=t)


def test_a_first_point_that_fails_ends_the_case(tmp_path):
    # No state of the mixture has s/R = -100 per kilogram: the iteration gives up. The
    # second pressure is never tried, nothing is written, and the next case runs.
    report = ts.run(tmp_path, ["prob sp p,bar=1,10 s/r=-100 t,k=3000 o/f=6", H2_O2, "end",
                               "prob tp p,bar=1 t,k=3000 o/f=6", H2_O2, "end"])
    assert ts.stopped_points(report) == [" CALCULATIONS STOPPED AFTER POINT  0(EQLBRM)"]
    headings = [i for i, r in enumerate(report) if r == HEADING]
    cases = [i for i, r in enumerate(report) if r.startswith(" O/F =")]
    assert len(headings) == 1 and len(cases) == 2 and headings[0] > cases[1]
    assert ts.count(report, KIND_HEADING["sp"]) == 0
    assert ts.separators(report) == 0
    ts.assert_point(1, ts.Mixture(6.0).equilibrium("tp", t=3000.0, p=1.0), assigned_t=3000.0)


def test_a_failure_inside_a_column_gives_its_slot_to_the_next_point(tmp_path):
    # At 1e300 bar the entropy is out of reach in 50 passes; the third point (1 bar
    # again) takes the failed point's column and starts from the first point.
    report = run(tmp_path, "prob sp p,bar=1,1e300,1 s/r=2.3 t,k=3000 o/f=6")
    assert ts.stopped_points(report) == [" CALCULATIONS STOPPED AFTER POINT  1(EQLBRM)"]
    assert indx.npt == 2
    assert list(prtout.ppp[:2]) == [1.0, 1.0]
    mix = ts.Mixture(6.0)
    ref = mix.equilibrium("sp", s=2.3, p=1.0)
    ts.assert_point(1, ref)
    ts.assert_point(2, ref)
    assert ts.count(report, HEADING) == 1
    assert len(plot_rows(tmp_path)) == 2


def test_a_point_stopped_out_of_range_at_the_last_pressure_ends_the_case(tmp_path):
    # 25000 K is beyond 1.1 times the last gas interval (20000 K): the point stays in
    # the column, the column is written and the third temperature is never run.
    prtout.ttt[:] = 0.0
    report = run(tmp_path, "prob tp p,bar=1 t,k=3000,25000,3500 o/f=6")
    assert ts.stopped_points(report) == [" CALCULATIONS STOPPED AFTER POINT  2(EQLBRM)"]
    assert indx.npt == 2
    assert list(prtout.ttt[:3]) == [3000.0, 25000.0, 0.0]
    assert [k for k, _ in iterations(report)] == [1, 2]
    assert ts.count(report, HEADING) == 1
    assert len(plot_rows(tmp_path)) == 2
    ts.assert_point(1, ts.Mixture(6.0).equilibrium("tp", t=3000.0, p=1.0), assigned_t=3000.0)


def test_the_plot_count_stops_at_500(tmp_path):
    # The case of nine temperatures, run again from the state the driver left, after
    # 495 points already counted.
    run(tmp_path, "prob tp p,bar=1 t,k=2000,2250,2500,2750,3000,3250,3500,3750,4000 o/f=6")
    indx.iplt[()] = 495
    py_vorel.thermp()
    assert indx.iplt == 500
    assert indx.npt == 1 and prtout.ttt[0] == 4000.0
    indx.iplt[()] = 480
    py_vorel.thermp()
    assert indx.iplt == 489
