"""Plots of result tables: a table of stations is drawn for one station kind, converged
rows only, one line per grouping value in x order."""

import math

import pytest

pd = pytest.importorskip("pandas")
matplotlib = pytest.importorskip("matplotlib")
matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from vorel import cli, plots  # noqa: E402

NAN = float("nan")


@pytest.fixture
def stations():
    """Two chamber pressures, mixture ratios out of order, each with a chamber, a throat
    and an exit row; Ivac is 1000*pc + 10*o_f + a station offset, so a drawn point tells
    which row it came from. One exit row failed and one stopped; chamber Ivac is missing."""
    rows = []
    for pc in (30, 60):
        for o_f in (6, 4, 5):
            for station, offset in (("chamber", 0), ("throat", 1), ("exit", 2)):
                ivac = NAN if station == "chamber" else 1000 * pc + 10 * o_f + offset
                rows.append({"o_f": o_f, "pc_bar": pc, "station": station, "ivac_m_s": ivac,
                             "status": "converged"})
    table = pd.DataFrame(rows)
    exits = table["station"] == "exit"
    table.loc[exits & (table["pc_bar"] == 60) & (table["o_f"] == 5), "status"] = "failed"
    table.loc[exits & (table["pc_bar"] == 30) & (table["o_f"] == 6), "status"] = "stopped"
    return table


def drawn(ax):
    return [(list(line.get_xdata()), list(line.get_ydata())) for line in ax.lines]


@pytest.fixture
def ax():
    fig, ax = plt.subplots()
    yield ax
    plt.close(fig)


@pytest.mark.parametrize("station, offset", [(None, 2), ("exit", 2), ("throat", 1)])
def test_one_station_kind_converged_rows_one_line_per_group_in_x_order(stations, ax, station, offset):
    plots.plot_table(stations, "o_f", "ivac_m_s", ax=ax, by="pc_bar", station=station)
    if offset == 2:  # the exits have a failed (pc 60, o_f 5) and a stopped (pc 30, o_f 6) row
        expected = [([4, 5], [30042, 30052]), ([4, 6], [60042, 60062])]
    else:
        expected = [([4, 5, 6], [30000 + 10 * f + 1 for f in (4, 5, 6)]),
                    ([4, 5, 6], [60000 + 10 * f + 1 for f in (4, 5, 6)])]
    assert drawn(ax) == expected
    assert [line.get_label() for line in ax.lines] == ["pc_bar = 30", "pc_bar = 60"]


def test_several_exits_are_lines_of_their_own(ax):
    rows = [{"o_f": o_f, "pc_bar": 50, "station": "exit", "exit": exit, "ivac_m_s": 10 * o_f + ratio,
             "status": "converged"} for o_f in (6, 4) for exit, ratio in (("sup=10", 1), ("sup=40", 2))]
    plots.plot_table(pd.DataFrame(rows), "o_f", "ivac_m_s", ax=ax, by="pc_bar")
    assert drawn(ax) == [([4, 6], [41, 61]), ([4, 6], [42, 62])]
    assert [line.get_label() for line in ax.lines] == ["pc_bar = 50, sup=10", "pc_bar = 50, sup=40"]


def test_missing_values_draw_as_gaps(stations, ax):
    plots.plot_table(stations, "o_f", "ivac_m_s", ax=ax, by="pc_bar", station="chamber")
    assert len(ax.lines) == 2
    assert all(math.isnan(v) for line in ax.lines for v in line.get_ydata())


def test_without_exits_the_first_station_kind_in_row_order(ax):
    shocks = pd.DataFrame({"u1_m_s": [1500, 1500, 1000, 1000], "t_K": [2000, 3500, 1200, 1900],
                           "station": ["incident", "reflected"] * 2, "status": "converged"})
    plots.plot_table(shocks, "u1_m_s", "t_K", ax=ax)
    assert drawn(ax) == [([1000, 1500], [1200, 2000])]


@pytest.mark.parametrize("table, message", [
    (pd.DataFrame({"o_f": [5], "t_K": [3000.0], "station": ["chamber"]}),
     r"no 'nozzle' rows \(its stations: chamber\)"),
    (pd.DataFrame({"o_f": [5], "t_K": [3000.0]}), "no station column"),
])
def test_unknown_station_is_an_error(table, message):
    with pytest.raises(ValueError, match=message):
        plots.plot_table(table, "o_f", "t_K", station="nozzle")


def test_command_plots_the_station_asked_for(stations, tmp_path, monkeypatch):
    table = tmp_path / "rocket.csv"
    stations.to_csv(table, index=False)
    seen = []
    real = plots.plot_table
    monkeypatch.setattr(plots, "plot_table", lambda *a, **k: seen.append(real(*a, **k)))
    assert cli.main(["plot", str(table), "o_f", "ivac_m_s", "--by", "pc_bar", "--station", "throat", "--quiet"]) == 0
    assert (tmp_path / "rocket.png").read_bytes()[:4] == b"\x89PNG"
    assert [y[0] for _, y in drawn(seen[0])] == [30041, 60041]
    assert cli.main(["plot", str(table), "o_f", "ivac_m_s", "--station", "nozzle"]) == 1
