"""LOX/methane at 100 bar: the best mixture ratio and area ratio for a sea-level engine
and for a vacuum engine, each of 1 MN, with the curves they come from.

    python examples/lox_ch4_design.py [picture.png]

Sea level: the exit expands to the ambient pressure (pe = 1.01325 bar), the area ratio
of the best O/F follows from it. Vacuum: Isp grows with the area ratio without a
maximum, so the area ratio is a choice (here 100, a nozzle extension of usual size).
"""

import sys

import numpy as np
import pandas as pd

import vorel

PC = 100.0          # bar
SEA_LEVEL = 1.01325  # bar
THRUST = 1.0e6      # N
VACUUM_AREA_RATIO = 100.0
PROPELLANTS = [vorel.Reactant("CH4(L)", "fuel", temperature=111.667),
               vorel.Reactant("O2(L)", "oxid", temperature=90.188)]


def main(picture="lox_ch4_design.png"):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    sea = vorel.optimum_mixture(PROPELLANTS, pc=PC, bounds=(2.0, 4.5), pe=SEA_LEVEL, p_amb=SEA_LEVEL)
    vac = vorel.optimum_mixture(PROPELLANTS, pc=PC, bounds=(2.0, 4.5), sup=VACUUM_AREA_RATIO, p_amb=0.0)
    engines = {"sea level": (sea, SEA_LEVEL), "vacuum": (vac, 0.0)}
    for name, (best, p_amb) in engines.items():
        row = best.row
        sized = vorel.size(vorel.rocket(PROPELLANTS, pc=PC, o_f=best.o_f, **_exit(name, p_amb)), THRUST,
                           p_amb=p_amb)
        sized = sized[sized["station"] == "exit"].iloc[0]
        print(f"{name} engine: O/F {best.o_f:.3f}, area ratio {row['ae_at']:.2f}, exit pressure "
              f"{row['p_bar']:.4f} bar, Isp {row['isp_amb_m_s']:.1f} m/s ({row['isp_amb_m_s'] / 9.80665:.1f} s), "
              f"CF {row['cf_amb']:.4f}")
        print(f"  for {THRUST / 1e3:.0f} kN: throat {sized['dt_m'] * 1e3:.1f} mm, exit {sized['de_m'] * 1e3:.1f} mm, "
              f"mass flow {sized['mdot_kg_s']:.1f} kg/s (fuel {sized['mdot_fuel_kg_s']:.1f}, oxygen "
              f"{sized['mdot_ox_kg_s']:.1f})")

    # Isp against the area ratio at the sea-level engine's O/F, at sea level and in vacuum.
    ratios = list(np.geomspace(2.0, 150.0, 24))
    table = pd.concat([vorel.ambient(vorel.rocket(PROPELLANTS, pc=PC, o_f=sea.o_f, sup=ratios[k:k + 8]),
                                     [SEA_LEVEL, 0.0])
                       for k in range(0, len(ratios), 8)],  # the engine takes eight area ratios per run
                      ignore_index=True)

    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.5))
    sea.plot(ax=left, label=f"sea level, pe = {SEA_LEVEL} bar")
    vac.plot(ax=left, label=f"vacuum, Ae/At = {VACUUM_AREA_RATIO:g}")
    left.set_xlabel("O/F")
    left.set_ylabel("Isp [m/s]")
    left.set_title(f"LOX/CH4, Pc = {PC:g} bar: the best O/F")
    left.legend()
    exits = table[table["station"] == "exit"].sort_values("ae_at")
    for p_amb, style in ((SEA_LEVEL, "-"), (0.0, "--")):
        rows = exits[exits["p_amb_bar"] == p_amb]
        right.plot(rows["ae_at"], rows["isp_amb_m_s"], style, label="vacuum" if p_amb == 0 else "sea level")
    separated = exits[(exits["p_amb_bar"] == SEA_LEVEL) & (exits["flow"] == "separated")]
    if len(separated):
        right.axvspan(separated["ae_at"].min(), exits["ae_at"].max(), color="grey", alpha=0.15,
                      label="sea level: flow separates (pe < 0.4 p_amb)")
    right.axvline(sea.row["ae_at"], color="black", lw=0.8)
    right.set_xscale("log")
    right.set_xlabel("Ae/At")
    right.set_ylabel("Isp [m/s]")
    right.set_title(f"O/F {sea.o_f:.2f}: Isp against the area ratio")
    right.legend()
    fig.tight_layout()
    fig.savefig(picture, dpi=110)
    print(f"picture: {picture}")


def _exit(name, p_amb):
    return {"pe": [p_amb]} if name == "sea level" else {"sup": [VACUUM_AREA_RATIO]}


if __name__ == "__main__":
    main(*sys.argv[1:2])
