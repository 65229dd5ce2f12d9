// The detonation page of the report: the unburned gas, the burned gas (out2), the
// detonation parameters and the composition (out3), with the plot rows of the page.
#pragma once

#include "state/limits.h"

namespace vorel {

// The unburned gas of one column, as the page shows it.
struct Unburned {
  double p1, t1;  // bar, K
  double h1;      // enthalpy in the report's units (miscr.r * h/R)
  double m1;      // molecular weight
  double gamma1;
  double rho_ratio;  // rho/rho1 of the burned gas
};

// Writes the page of columns 1..indx.npt from their unburned gas col[1..indx.npt], after
// empty lines when a page came before (after_page). Its stores (the wave's speed and
// Mach number in rockt.sonvel and rockt.vmoc, the plot rows, indx.iplt moved on) are made
// whether or not the report is written. False when the page has no column.
bool write_detonation_page(const Unburned (&col)[max_points + 1], bool after_page);

}  // namespace vorel
