/*
 * Prints property rows by joining the pieces of cdata.fmt into one layout and filling it with the
 * label and the page's values. The decimals are shared state in cdata.fmt: a call that sets them
 * also governs later rows, until another call changes those pieces.
 */
#include "report/rows.h"

#include <string>
#include <vector>

#include "io/report_sink.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

void per_point_decimals() { cdata.fmt(4) = cdata.fmt(6); }

void same_decimals(int d) {
  cdata.fmt(4) = "13  ";
  cdata.fmt(5) = "    ";
  cdata.fmt(7) = "0,  ";
  // d is held to 0..9 because it fills a single character: 12 gives '9' and -1 gives '0'.
  cdata.fmt(7)(1) = static_cast<char>('0' + (d < 0 ? 0 : (d > 9 ? 9 : d)));
}

void write_row(std::string_view label, const Real* x) { write_row_from(label, x, 1); }

void write_row(std::string_view label, int d, const Real* x) {
  same_decimals(d);
  write_row(label, x);
}

void write_row_from(std::string_view label, const Real* x, int first) {
  if (!reporting()) return;
  std::string layout;
  for (int i = 1; i <= row_format_pieces; ++i) layout += cdata.fmt(i).view();
  Text<15> name;
  name = label;
  std::vector<io::Item> items;
  items.emplace_back(name.view());
  const int npt = page_points();
  for (int i = first < 1 ? 1 : first; i <= npt; ++i) items.emplace_back(x[i - 1]);
  report(layout, items);
}

}  // namespace vorel
