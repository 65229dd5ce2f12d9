// The shock sections of the report: the input listing, the unshocked gas of an incident
// pass and the shocked gas of every pass.
#pragma once

#include "state/limits.h"

namespace vorel {

// The jump across one shock at a point, as its section shows it: the gas behind (b) over
// the gas ahead (a), and the two speed rows.
struct ShockJump {
  double rho = 0, p = 0, t = 0, m = 0;  // rho_b/rho_a, P_b/P_a, T_b/T_a, M_b/M_a
  double ub = 0;  // first speed row: u2, or the reflected shock's speed
  double v = 0;   // second speed row: V2, or the speed of gas 2 relative to the reflected shock
};

// The composition of the shocked gas: its own equilibrium, or frozen at the reactants'
// (hcalc) or at gas 2's (an equilibrium incident shock's, ahead of a reflected one).
enum class ShockComposition { equilibrium, frozen_reactants, frozen_gas2 };

// The input listing: its heading with the kinds of shock asked for (the shocks block),
// then the speeds u1 and Mach numbers mach1 of points 1..inputs.
void write_shock_kinds();
void write_shock_speeds(const double* u1, const double* mach1, int inputs);

// The heading of an incident pass and the unshocked gas section (shocks.mach1, shocks.u1
// of the page's points).
void write_initial_gas(bool equilibrium);

// The shocked gas section of a pass: jump[1..indx.npt] and the gas of the page.
void write_shocked_gas(const ShockJump (&jump)[max_points + 1], bool incident, ShockComposition composition);

}  // namespace vorel
