/*
 * Turns the stored plot table into text lines, one formatted row at a time, in a file that stays
 * open between calls.
 */
#include "run/plot_rows.h"

#include <string>
#include <vector>

#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

void write_plot_rows() {
  if (!files.plot.is_open()) {
    std::string name(cdata.pfile.trimmed());
    if (!files.plot.open_write(name)) {
      report_failure(OutcomeKind::cannot_open, "(/' CANNOT CREATE PLOT FILE ',A,' (main)')", {name});
      return;
    }
  }
  // Capping both counts keeps the 1-based subscripts within the plot limits.
  int nplt = indx.nplt < max_plot_variables ? indx.nplt : max_plot_variables;
  int iplt = indx.iplt < max_plot_rows ? indx.iplt : max_plot_rows;
  std::vector<io::Item> row;
  for (int i = 1; i <= iplt; ++i) {
    row.clear();
    for (int m = 1; m <= nplt; ++m) row.emplace_back(prtout.pltout(i, m));
    // A row of 25 values would give two lines, 20 and then 5.
    for (const std::string& line : io::format("(1X,1P,20E12.4)", row)) files.plot.write_line(line);
  }
  files.plot.flush();
}

}  // namespace vorel
