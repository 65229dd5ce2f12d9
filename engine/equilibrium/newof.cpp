// The mixture of the current oxidant-to-fuel mass ratio: element totals, equivalence
// ratio, molecular weight, assigned enthalpy and the size thresholds of the iteration,
// with the mixture table of the report.
#include "equilibrium/newof.h"

#include <cmath>

#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr double not_assigned = 1e30;  // an enthalpy at or above it was not given

// Kept between calls, in the workspace: the enthalpy assigned to the case, captured at
// its first call, and the extreme element amounts of the last call.
MixtureValues& kept = workspace.mixture;


void mixture_table(int nlm) {
  report("(/,23X,'EFFECTIVE FUEL',5X,'EFFECTIVE OXIDANT',8X, 'MIXTURE')");
  if (miscl.vol != 0)
    report("(' INTERNAL ENERGY',11X,'u(2)/R',14X,'u(1)/R',14X,'u0/R')");
  else
    report("(' ENTHALPY',18X,'h(2)/R',14X,'h(1)/R',15X,'h0/R')");
  report("(' (KG-MOL)(K)/KG',4X,E18.8,2E20.8)", {inpt.hpp(2), inpt.hpp(1), miscr.hsub0});
  report("(/' KG-FORM.WT./KG',13X,'bi(2)',15X,'bi(1)',15X,'b0i')");
  for (int i = 1; i <= nlm; ++i) {
    const int j = trnp.jcm(i);
    const std::string_view name = (j >= 0 && j <= max_species) ? cdata.prod(j).view() : std::string_view();
    report("(1X,A16,3E20.8)", {name, inpt.b0p(i, 2), inpt.b0p(i, 1), miscr.b0(i)});
  }
}

}  // namespace

void newof() {
  run_outcome.begin_ratio();
  const double r = miscr.oxfl;
  const double t = r + 1.0;
  const bool table = miscl.short_bn == 0 && reporting();

  if (table) report("(/' O/F = ',F10.6)", {r});

  miscr.eqrat = 0.0;
  const double vm = (r * inpt.vmin(1) + inpt.vmin(2)) / t;
  if (vm != 0.0) miscr.eqrat = std::fabs(((r * inpt.vpls(1) + inpt.vpls(2)) / t) / vm);

  // The extreme totals of the elements present; zero totals are skipped.
  const int nlm = clamped(indx.nlm, max_elements);
  bool first = true;
  for (int i = 1; i <= nlm; ++i) {
    miscr.b0(i) = (r * inpt.b0p(i, 1) + inpt.b0p(i, 2)) / t;
    const double b = std::fabs(miscr.b0(i));
    if (b == 0.0) continue;
    if (first) {
      kept.smallest = b;
      kept.largest = b;
      first = false;
    } else if (b < kept.smallest) {
      kept.smallest = b;
    } else if (b > kept.largest) {
      kept.largest = b;
    }
  }
  inpt.bcheck = kept.largest * 1e-6;

  if (inpt.am(1) == 0.0)
    inpt.wmix = inpt.am(2);
  else if (inpt.am(2) == 0.0)
    inpt.wmix = inpt.am(1);
  else
    inpt.wmix = t * inpt.am(1) * inpt.am(2) / (r * inpt.am(2) + inpt.am(1));

  indx.npt = 1;

  // An assigned enthalpy holds for every ratio of the case; one from the reactants
  // follows the ratio.
  if (miscr.size_bn == 0.0) kept.case_hsub0 = miscr.hsub0;
  if (kept.case_hsub0 >= not_assigned)
    miscr.hsub0 = (r * inpt.hpp(1) + inpt.hpp(2)) / t;
  else
    miscr.hsub0 = kept.case_hsub0;

  // An element present in a very small relative amount keeps more trace species.
  const double q = kept.smallest / kept.largest;
  if (q < 1e-5)
    miscr.size_bn = std::log(1000.0 / q);
  else
    miscr.size_bn = 18.420681;

  misci.jsol = 0;
  misci.jliq = 0;

  if (table) mixture_table(nlm);
}

}  // namespace vorel
