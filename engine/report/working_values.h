// Values the property-report writers of one case hand on to each other: what out1
// computed for out2, the plot columns that out2 recognised, the points not copied to the
// plot rows, and the below-trace list of out3.
#pragma once

#include "state/workspace.h"

namespace vorel {

// The working values live in the engine workspace.
inline ReportWorkingValues& report_values = workspace.report;

// The points of the page (indx.npt, kept within 0..8).
int page_points();

// Stores point i of a quantity in plot column m: row indx.iplt + i - skip, for the points
// after the skip count; nothing when m is 0 or the row lies outside the plot rows.
void store_plot(Int m, int i, Real value);

}  // namespace vorel
