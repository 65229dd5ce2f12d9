"""Shock and detonation polars: the pressure ratio across an oblique wave against the
deflection of the stream, for air at Mach 5 (a shock, in equilibrium, with the polar of
the shock reflected behind a 20 degree wedge's weak shock) and for a stoichiometric
hydrogen-air mixture at Mach 7 (a detonation, burned gas in equilibrium). Draws
wave_polars.png beside this file."""

import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import vorel  # noqa: E402
from vorel import Reactant  # noqa: E402

AIR = [Reactant("N2", role="name", amount=78.084, basis="mole"),
       Reactant("O2", role="name", amount=20.946, basis="mole"),
       Reactant("Ar", role="name", amount=0.934, basis="mole")]
H2_AIR = [Reactant("H2", amount=2, basis="mole"), Reactant("O2", role="oxid", amount=1, basis="mole"),
          Reactant("N2", role="oxid", amount=3.76, basis="mole")]


def main():
    shock = vorel.polar(AIR, 1.0, 300.0, mach1=5.0, reflected=True, theta=20.0)
    detonation = vorel.polar(H2_AIR, 1.0, 298.15, mach1=7.0, wave="detonation")
    fig, axes = plt.subplots(1, 2, figsize=(12, 4.5))
    vorel.plot_polar(shock, ax=axes[0])
    axes[0].set_title("air, Mach 5: shock polar and the reflected polar behind 20 deg")
    vorel.plot_polar(detonation, ax=axes[1])
    axes[1].set_title("H2/air (phi = 1), Mach 7: detonation polar")
    fig.tight_layout()
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wave_polars.png")
    fig.savefig(path, dpi=120)
    for name, result in (("air shock", shock), ("H2/air detonation", detonation)):
        table = result.table
        incident = table[table["station"] == "incident"]
        print(f"{name}: largest deflection {incident['theta_deg'].max():.2f} deg, "
              f"P/P1 up to {incident['p_p1'].max():.2f}")
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
