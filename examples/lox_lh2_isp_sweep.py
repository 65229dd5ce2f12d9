"""Liquid oxygen and liquid hydrogen: specific impulse against O/F, read like a notebook.

    python examples/lox_lh2_isp_sweep.py [PICTURE.png]

A rocket at 70 bar chamber pressure, expanded in equilibrium to a sea-level exit
(Pinf/P = 69.085) and to a nozzle of area ratio 40, swept over O/F 2..10 on every local
core. The picture (default lox_lh2_isp.png in the current directory) shows Isp of both
exits (each at its own exit pressure), the vacuum impulse Ivac of the area-ratio-40
nozzle, and the chamber temperature.
"""

import sys

import numpy as np

import vorel
from vorel import Reactant

propellants = [Reactant("H2(L)", role="fuel", temperature=20.271),
               Reactant("O2(L)", role="oxid", temperature=90.188)]


def main(picture="lox_lh2_isp.png"):
    # %% The propellants: the library's cryogenic liquids at their normal boiling points.
    print(vorel.species("H2(L)")[["name", "phase", "t_low_K", "hf_kJ_per_mol"]].to_string(index=False))

    # %% One point first, to see the table of a rocket: one row per station.
    one = vorel.rocket(propellants, pc=70, o_f=6, pi_p=[69.085], sup=[40])
    print(one.table[["station", "exit", "p_bar", "t_K", "mach", "ae_at", "isp_m_s"]].to_string(index=False))

    # %% The sweep: one call per O/F, on all local cores, gathered in O/F order.
    table = vorel.sweep(vorel.rocket, {"o_f": list(np.round(np.arange(2.0, 10.01, 0.25), 3))},
                        reactants=propellants, pc=70, pi_p=[69.085], sup=[40])
    print(f"{len(table)} rows, {int((table['status'] != 'converged').sum())} not converged")

    # %% The picture: Isp of the two exits against O/F, and the chamber temperature.
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (top, bottom) = plt.subplots(2, 1, figsize=(7, 7), sharex=True)
    exits = table[table["station"] == "exit"]
    for name, part in exits.groupby("exit", sort=False):
        label = "Isp, sea-level exit (Pinf/P 69.085)" if name.startswith("pi/p") else "Isp, Ae/At 40"
        top.plot(part["o_f"], part["isp_m_s"], marker="o", markersize=3, label=label)
        if name.startswith("sup"):
            top.plot(part["o_f"], part["ivac_m_s"], linestyle="--", label="Ivac (in vacuum), Ae/At 40")
    top.set_ylabel("Isp [m/s]")
    top.set_title("LOX/LH2, Pc = 70 bar, equilibrium expansion")
    top.legend()
    top.grid(True, alpha=0.3)
    chamber = vorel.Result(table[table["station"] == "chamber"].to_dict("records"), [], ())
    chamber.plot("o_f", "t_K", ax=bottom)
    bottom.set_ylabel("chamber T [K]")
    fig.tight_layout()
    fig.savefig(picture, dpi=120)
    best = exits[exits["exit"].str.startswith("sup")].sort_values("ivac_m_s").iloc[-1]
    print(f"highest Ivac of the Ae/At 40 nozzle {best['ivac_m_s']:.0f} m/s at O/F {best['o_f']:g} "
          f"(Isp at its exit pressure {best['isp_m_s']:.0f} m/s); picture: {picture}")


if __name__ == "__main__":  # the workers of the sweep import this file: run only here
    main(*sys.argv[1:])
