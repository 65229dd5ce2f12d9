// The two number formats of the report tables: per-point decimals of a fixed-point row
// (varfmt) and the short mantissa-and-exponent row (efmt).
#include "report/number_formats.h"

#include <cmath>
#include <string>
#include <vector>

#include "io/report_sink.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel {

namespace {

// The short form's layout, "(1H ,A15,   9X, 13(F6.4,I2, 1X))", kept as its pieces so
// that the skip (piece 4), the mantissa field (piece 6) and the exponent field (piece 7)
// can be replaced for each line.
constexpr int short_form_pieces = 8;
using ShortForm = Array<Text<4>, short_form_pieces>;
ShortForm short_form_layout() {
  ShortForm f;
  const char* pieces[short_form_pieces] = {"(1H ", ",A15", ",   ", "9X, ", "13(F", "6.4,", "I2, ", "1X))"};
  for (int i = 1; i <= short_form_pieces; ++i) f(i) = pieces[i - 1];
  return f;
}

// Mantissa and exponent of each point's entry.
Array<Real, short_form_values>& mantissa = workspace.formats.mantissa;
Array<Int, short_form_values>& exponent = workspace.formats.exponent;

}  // namespace

void varfmt(const Real* vx) {
  const int npt = page_points();
  for (int k = 1; k <= npt; ++k) {
    const Real x = std::fabs(vx[k - 1]);
    const char* d = "0,  ";
    if (x < 1.0)
      d = "5,  ";
    else if (x < 10.0)
      d = "4,  ";
    else if (x < 100.0)
      d = "3,  ";
    else if (x < 10000.0)
      d = "2,  ";
    else if (x < 1.0e6)
      d = "1,  ";
    cdata.fmt(3 + 2 * k) = d;
  }
  // The last value of a row never carries a comma before the closing piece.
  for (int i = 2; i <= 4; ++i) cdata.fmt(29)(i) = ' ';
}

void efmt(const Text<4>& fone, const Text<15>& aa, const Real* vx) {
  // The mantissas and exponents are the layout's own scratch: without a report there is
  // nothing to compute them for.
  if (!reporting()) return;
  ShortForm short_form = short_form_layout();
  short_form(6) = "6.4,";
  short_form(7) = "I2, ";
  short_form(4) = "1x, ";
  int first = 1;
  // Nine blanks take the place of the first point's entry.
  if (fone == "9X,") {
    short_form(4) = "9X, ";
    first = 2;
  }

  const int npt = page_points();
  for (int k = first; k <= npt; ++k) {
    const Real v = vx[k - 1];
    if (v == 0.0) {
      mantissa(k) = 0.0;
      exponent(k) = 0;
      continue;
    }
    const Real c = std::log10(std::fabs(v));
    if (!std::isfinite(c)) {  // a value without a power of ten shows as it stands
      mantissa(k) = v;
      exponent(k) = 0;
      continue;
    }
    int e = static_cast<int>(c);
    // Below 1 the power is the floor of the logarithm; values just under 1 keep e = 0.
    if (c < short_form_log_limit && c != static_cast<Real>(e)) e -= 1;
    if (e > 9 || e < -9) {
      short_form(6) = "5.3,";
      short_form(7) = "I3, ";
    }
    const float power = std::pow(10.0f, static_cast<float>(e));  // float pow: powf
    mantissa(k) = v / static_cast<Real>(power);
    exponent(k) = e;
  }

  std::string layout;
  for (int i = 1; i <= short_form_pieces; ++i) layout += short_form(i).view();
  std::vector<io::Item> items;
  items.emplace_back(aa.view());
  for (int k = first; k <= npt; ++k) {
    items.emplace_back(mantissa(k));
    items.emplace_back(static_cast<int>(exponent(k)));
  }
  report(layout, items);
}

}  // namespace vorel
