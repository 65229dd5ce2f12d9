// Values the property-report writers of one case hand on to each other: what out1
// computed for out2, the plot columns that out2 recognised, the points not copied to the
// plot rows, and the below-trace list of out3.
#pragma once

#include "state/arrays.h"

namespace vorel {

// Plot column (1..20) of each quantity that has one; 0 when it was not requested.
struct PlotColumns {
  Int dlvtp, dlvpt, pran, cond, phi, p, t, rho, h, u, gam, son, g, s, m, mw, cp, vis, oxfl, fuel, fa,
      eqrat;
};

struct ReportWorkingValues {
  Real fuel_percent;   // percent fuel, from out1
  Real phi;            // equivalence ratio phi, from out1
  PlotColumns column;  // found by out2
  Int skip;            // leading points of the page that are not copied to the plot rows
  Real trace_limit;    // compositions below it are listed by name only
  Int omitted;         // names in the below-trace list (cdata.omit)
};

extern ReportWorkingValues report_values;

// The points of the page (indx.npt, kept within 0..8).
int page_points();

// Stores point i of a quantity in plot column m: row indx.iplt + i - skip, for the points
// after the skip count; nothing when m is 0 or the row lies outside the plot rows.
void store_plot(Int m, int i, Real value);

}  // namespace vorel
