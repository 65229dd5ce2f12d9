"""Pictures of result tables with matplotlib: one or more columns against another, one line
per value of a grouping column, saved as PNG."""

from __future__ import annotations

LABELS = {"o_f": "O/F", "t_K": "T", "p_bar": "P", "isp_m_s": "Isp", "ivac_m_s": "Ivac",
          "cstar_m_s": "c*", "m_g_mol": "M", "rho_kg_m3": "density", "pc_bar": "Pc"}


def label(column, units):
    unit = (units or {}).get(column, "")
    name = LABELS.get(column, column[2:] if column.startswith("x_") else column)
    return f"{name} [{unit}]" if unit else name


def station_rows(table, station=None):
    """The rows of one station kind of a table with a station column (rocket and shock
    tables): the given kind, else the exits, else the first kind in row order. A table
    without the column is returned whole."""
    if "station" not in table.columns:
        if station is not None:
            raise ValueError(f"station={station!r}, but the table has no station column")
        return table
    kinds = list(dict.fromkeys(table["station"].dropna()))
    if station is None:
        if not kinds:
            return table
        station = "exit" if "exit" in kinds else kinds[0]
    elif station not in kinds:
        raise ValueError(f"the table has no {station!r} rows (its stations: {', '.join(map(str, kinds)) or 'none'})")
    return table[table["station"] == station]


def plot_table(table, x, y, path=None, ax=None, by=None, units=None, station=None, **style):
    """Draws y (a column or a list of them) against x, one line per value of by, each line
    in x order; saves a PNG when path is given; returns the axes.

    A table with a station column (rocket stations, shock waves) is drawn for one station
    kind only, as mixing chamber, throat and exit rows makes a sawtooth: station, else
    "exit" when the table has exits, else the first kind in row order (a shock table's
    "incident"). Only converged rows are drawn: a failed row has no values and a stopped
    one lies outside the species data's temperature range. Values missing (NaN) leave gaps.
    """
    ys = [y] if isinstance(y, str) else list(y)
    for column in [x, *ys] + ([by] if by else []):
        if column not in table.columns:
            raise ValueError(f"{column!r} is not a column of the table (columns: {', '.join(table.columns)})")
    table = station_rows(table, station)
    if "status" in table.columns:
        table = table[table["status"] == "converged"]
    own = ax is None
    ax = axes(ax, path)
    # several exits of one chamber condition are lines of their own, not a zigzag
    keys = [by] if by else []
    if "exit" in table.columns and x != "exit" and by != "exit" and table["exit"].nunique() > 1:
        keys.append("exit")
    groups = table.groupby(keys, sort=False) if keys else [((), table)]
    for key, part in groups:
        key = key if isinstance(key, tuple) else (key,)
        part = part.sort_values(x)
        for column in ys:
            name = label(column, units) if len(ys) > 1 else None
            if keys:
                names = [f"{k} = {v}" if k == by else str(v) for k, v in zip(keys, key)]
                name = ", ".join(([name] if name else []) + names)
            ax.plot(part[x], part[column], marker="o", markersize=3, label=name, **style)
    ax.set_xlabel(label(x, units))
    ax.set_ylabel(label(ys[0], units) if len(ys) == 1 else "")
    if keys or len(ys) > 1:
        ax.legend()
    return finish(ax, path, own)


def axes(ax, path):
    """The axes to draw on: ax, or new ones (without a display when a file is asked for)."""
    if ax is not None:
        return ax
    import matplotlib

    if path is not None:
        matplotlib.use("Agg", force=False)
    import matplotlib.pyplot as plt

    return plt.subplots(figsize=(7, 4.5))[1]


def finish(ax, path, own):
    """The grid, and the PNG at path when one is asked for (a figure of our own is then
    closed); returns the axes."""
    ax.grid(True, alpha=0.3)
    if path is not None:
        ax.figure.tight_layout()
        ax.figure.savefig(path, dpi=120)
        if own:
            import matplotlib.pyplot as plt

            plt.close(ax.figure)
    return ax
