/*
 * Bounds the page's point count and files point values into the plot table, dropping what falls
 * outside its rows or columns.
 */
#include "report/working_values.h"

#include "state/blocks.h"

namespace vorel {


int page_points() { return clamped(indx.npt, max_points); }

void store_plot(Int m, int i, Real value) {
  if (m < 1 || m > max_plot_variables || i <= report_values.skip) return;
  // With iplt at 10 and skip at 1, point 2 lands in row 11.
  const long row = static_cast<long>(indx.iplt) + i - report_values.skip;
  if (row < 1 || row > max_plot_rows) return;
  prtout.pltout(static_cast<int>(row), m) = value;
}

}  // namespace vorel
