"""Measured viscosity and thermal conductivity of pure gases at atmospheric pressure,
as tabulated in the sources named per row. Viscosity in micropascal seconds,
conductivity in milliwatts/(m K).

A row: (gas, T in K, viscosity, conductivity, source). The gas "Air" is dry air as
N2 78.084, O2 20.946, Ar 0.934 (mole percent, CO2 left out); "H2O" is the vapour."""

HANDBOOK = "heat-transfer handbook tables of gases at atmospheric pressure, 2007"
CORRELATION = "reference correlations of a national standards laboratory, 2004"

MEASURED = [
    ("N2", 300.0, 17.82, 25.9, HANDBOOK),
    ("O2", 300.0, 20.72, 26.8, HANDBOOK),
    ("Air", 300.0, 18.46, 26.3, HANDBOOK),
    ("Air", 1000.0, 42.44, 66.7, HANDBOOK),
    ("H2", 300.0, 8.96, 183.0, HANDBOOK),
    ("CO2", 300.0, 14.9, 16.55, HANDBOOK),
    ("Ar", 300.0, 22.7, 17.7, CORRELATION),
    ("CH4", 300.0, 11.2, 34.2, CORRELATION),
    ("H2O", 400.0, 13.44, 26.1, HANDBOOK),
]

# The reactants and the only list of a case of each gas.
CASES = {
    "N2": ("reac name N2 moles=1 t,k=298.15", "only N2"),
    "O2": ("reac name O2 moles=1 t,k=298.15", "only O2"),
    "Air": ("reac name N2 moles=78.084 t,k=298.15 name O2 moles=20.946 t,k=298.15 name Ar moles=0.934 t,k=298.15",
            "only N2 O2 Ar"),
    "H2": ("reac name H2 moles=1 t,k=298.15", "only H2"),
    "CO2": ("reac name CO2 moles=1 t,k=298.15", "only CO2"),
    "Ar": ("reac name Ar moles=1 t,k=298.15", "only Ar"),
    "CH4": ("reac name CH4 moles=1 t,k=298.15", "only CH4"),
    "H2O": ("reac name H2O moles=1 t,k=298.15", "only H2O"),
}
