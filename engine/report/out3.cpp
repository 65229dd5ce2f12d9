// The composition table of a page of points: mole (or mass) fractions of the products
// present at some point at or above the trace limit, the names of the others, and the
// closing notes of the case.
#include <vector>

#include "io/report_sink.h"
#include "report/number_formats.h"
#include "report/out.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {

// The first plot variable that names product j: the name itself, or the name with a "*"
// put in front.
Int plot_column_of_product(int j) {
  const int nplt = clamped(indx.nplt, max_plot_variables);
  if (nplt == 0) return 0;
  Text<16> starred;
  starred(1) = '*';
  for (int c = 1; c <= 15; ++c) starred(c + 1) = cdata.prod(j)(c);
  for (int k = 1; k <= nplt; ++k)
    if (cdata.pltvar(k) == cdata.prod(j) || cdata.pltvar(k) == starred) return k;
  return 0;
}

void composition_table(int npt) {
  const Real t = report_values.trace_limit;
  report("(/1X,A4,' FRACTIONS'/)", {miscl.massf ? "MASS" : "MOLE"});
  report_values.omitted = 0;

  const int ngc = clamped(indx.ngc, max_species);
  for (int j = 1; j <= ngc; ++j) {
    const Int m = plot_column_of_product(j);
    const bool condensed = j > indx.ng;
    // Two phases of one substance share a row: the later phase fills in the points where
    // it is present and keeps the earlier phase's values elsewhere.
    const bool same_as_previous = j > 1 && cdata.prod(j) == cdata.prod(j - 1);
    const bool same_as_next = condensed && j < ngc && cdata.prod(j) == cdata.prod(j + 1);
    bool above_trace = false;
    for (int i = 1; i <= npt; ++i) {
      const Real en = comp.en(j, i);
      const Real fraction = miscl.massf ? en * therm.mw(j) : en / prtout.totn(i);
      if (!condensed || en > 0.0)
        miscr.x(i) = fraction;
      else if (!same_as_previous)
        miscr.x(i) = 0.0;
      if (miscr.x(i) >= t) above_trace = true;
    }

    if (above_trace) {
      if (!same_as_next && reporting()) {
        if (miscr.trace == 0.0) {
          std::vector<io::Item> items;
          items.emplace_back(cdata.prod(j).view());
          for (int i = 1; i <= npt; ++i) items.emplace_back(miscr.x(i));
          report("(1X,A15,F9.5,12F9.5)", items);
        } else {
          efmt(cdata.fmt(4), cdata.prod(j), miscr.x.data());
        }
      }
      // A phase listed as below trace whose partner now prints the shared row.
      if (report_values.omitted > 0 && cdata.omit(report_values.omitted) == cdata.prod(j))
        report_values.omitted -= 1;
    } else if (!same_as_previous && report_values.omitted < max_species) {
      report_values.omitted += 1;
      cdata.omit(report_values.omitted) = cdata.prod(j);
    }

    for (int i = 1; i <= npt; ++i) store_plot(m, i, miscr.x(i));
  }
}

}  // namespace

void out3() {
  report_values.trace_limit = miscr.trace != 0.0 ? miscr.trace : 5.0e-6;
  const int npt = page_points();
  if (miscl.eql) composition_table(npt);

  report("(/'  * THERMODYNAMIC PROPERTIES FITTED TO',F7.0,'K')", {therm.tg(4)});

  const char* kind = miscl.massf ? "MASS" : "MOLE";
  if (!miscl.short_bn && reporting()) {
    report("(/'    PRODUCTS WHICH WERE CONSIDERED BUT WHOSE ',A4,' FRACTIONS')", {kind});
    report("('    WERE LESS THAN',1PE13.6,' FOR ALL ASSIGNED CONDITIONS'/)", {report_values.trace_limit});
    std::vector<io::Item> names;
    const int omitted = clamped(report_values.omitted, max_species);
    for (int n = 1; n <= omitted; ++n) names.emplace_back(cdata.omit(n).view());
    if (!names.empty()) report("(5(1X,A15))", names);
  }

  if (!miscl.moles) report("(/' NOTE. WEIGHT FRACTION OF FUEL IN TOTAL FUELS AND OF OXIDANT IN TOTAL OXIDANTS')");
}

}  // namespace vorel
