// A point that starts from an earlier point's composition. When that composition holds a
// condensed phase that must leave (the last liquid of a rising temperature sweep boils
// away), the state with the phase has no solution; the steps are held back by the gas
// moles, which must grow many times over, and the phase's moles run negative long before
// the corrections are small enough for the negative-moles test: the iteration limit ends
// the point. A gas carried across a long step (from 3700 K to 320 K, where graphite and
// water come in) can run out of passes in the same way. Such a point converges from the
// estimate a case starts with, so it is tried once more from that one.
#include "equilibrium/carried_point.h"

#include <cmath>

#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/single_precision.h"

namespace vorel {

void seed_estimate(int k) {
  indx.npr = 0;
  miscl.gonly = 1;
  comp.enn = 0.1;
  comp.ennl = ln_one_tenth;
  comp.sumn = 0.1;
  const double x = indx.ng != 0 ? 0.1 / indx.ng : 0.1;
  for (int j = indx.ng + 1; j <= indx.ng + indx.nc && j <= max_species; ++j) {
    comp.en(j, k) = 0.0;
    comp.enln(j) = 0.0;
  }
  for (int j = 1; j <= indx.ng && j <= max_species; ++j) {
    comp.en(j, k) = x;
    comp.enln(j) = std::log(x);
  }
}

void carried_point(bool final_attempt) {
  const int k = indx.npt;
  const double t_start = miscr.tt;
  const bool retry = k >= 1 && k <= max_points;
  equilibrium::solve_point(final_attempt && !retry);
  // Converged, or kept by the temperature-range stop: the point is done.
  if (!retry || miscr.tt != 0.0 || indx.npt != k - 1) return;

  report("(/' TRY POINT',I3,' AGAIN FROM A FRESH ESTIMATE (EQLBRM)')", {k});
  indx.npt = k;
  miscr.tt = t_start;
  // The case's own start, with the earlier point's phase bookkeeping cleared.
  seed_estimate(k);
  for (int j = indx.ng + 1; j <= indx.ngc && j <= max_species; ++j) comp.deln(j) = 0.0;
  misci.jsol = 0;
  misci.jliq = 0;
  misci.lsave = 0;
  equilibrium::solve_point(final_attempt);
}

}  // namespace vorel
