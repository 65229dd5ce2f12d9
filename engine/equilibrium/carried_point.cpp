// A point that starts from an earlier point's composition. When that composition holds a
// condensed phase that must leave (the last liquid of a rising temperature sweep boils
// away), the state with the phase has no solution; the steps are held back by the gas
// moles, which must grow many times over, and the phase's moles run negative long before
// the corrections are small enough for the negative-moles test: the iteration limit ends
// the point. Such a point converges from the estimate a case starts with, so it is tried
// once more from that one.
#include "equilibrium/carried_point.h"

#include <cmath>

#include "equilibrium/iteration_state.h"
#include "run/files.h"
#include "state/blocks.h"
#include "state/single_precision.h"

namespace vorel {

namespace {

// The estimate a case starts with, in column k: 0.1 kg-mol/kg spread evenly over the
// gases, no condensed species, all elements active.
void fresh_estimate(int k) {
  using equilibrium::max_species;
  comp.enn = one_tenth;
  comp.ennl = ln_one_tenth;
  comp.sumn = one_tenth;
  const int ng = indx.ng;
  const double each = ng != 0 ? one_tenth / ng : one_tenth;
  for (int j = 1; j <= ng && j <= max_species; ++j) {
    comp.en(j, k) = each;
    comp.enln(j) = std::log(each);
  }
  for (int j = ng + 1; j <= indx.ngc && j <= max_species; ++j) {
    comp.en(j, k) = 0.0;
    comp.enln(j) = 0.0;
    comp.deln(j) = 0.0;
  }
  indx.npr = 0;
  misci.jsol = 0;
  misci.jliq = 0;
  misci.lsave = 0;
  miscl.gonly = 1;
}

}  // namespace

void carried_point() {
  const int k = indx.npt;
  const double t_start = miscr.tt;
  const bool retry = indx.npr != 0 && k >= 1 && k <= equilibrium::max_points;
  equilibrium::solve_point(!retry);
  // Converged, or kept by the temperature-range stop: the point is done.
  if (!retry || miscr.tt != 0.0 || indx.npt != k - 1) return;

  report("(/' TRY POINT',I3,' AGAIN FROM A FRESH ESTIMATE (EQLBRM)')", {k});
  indx.npt = k;
  miscr.tt = t_start;
  fresh_estimate(k);
  equilibrium::solve_point(true);
}

}  // namespace vorel
