#include "report/working_values.h"

#include "state/blocks.h"

namespace vorel {

ReportWorkingValues report_values;

int page_points() { return indx.npt < 0 ? 0 : (indx.npt > 8 ? 8 : indx.npt); }

void store_plot(Int m, int i, Real value) {
  if (m < 1 || m > 20 || i <= report_values.skip) return;
  const long row = static_cast<long>(indx.iplt) + i - report_values.skip;
  if (row < 1 || row > 500) return;
  prtout.pltout(static_cast<int>(row), m) = value;
}

}  // namespace vorel
