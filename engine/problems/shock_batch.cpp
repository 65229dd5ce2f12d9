// Shocks in a batch: shck() at one unshocked state at a time, the case's settings put back
// before each, since a run changes them (the passes overwrite the speeds, the end sets the
// reactants' temperatures to the unshocked gas's).
#include "problems/shock_batch.h"

#include <cmath>

#include "io/report_sink.h"
#include "problems/batch_columns.h"
#include "problems/shck.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

void shock_batch(const ShockStates& states, const std::function<void(std::size_t, std::size_t)>& page) {
  const Shocks case_shocks = shocks;
  const Miscl case_miscl = miscl;
  const Array<Real, max_reactants> case_rtemp = reactn.rtemp;
  const double case_t = inpt.t(1);
  BatchStart start;
  start.keep();
  bool carried = true;
  for (std::size_t i = 0; i < states.n; ++i) {
    const std::size_t first = record_mark();
    shocks = case_shocks;
    miscl = case_miscl;
    reactn.rtemp = case_rtemp;
    if (!carried) start.restore();
    indx.npt = 0;  // a state that computes nothing leaves no page
    double ratio = 0.0;
    const double p1 = states.p1[i];
    const double t1 = states.t1 && !std::isnan(states.t1[i]) ? states.t1[i] : case_t;
    if (!point_ratio(states.oxf, states.phi, i, ratio)) {
      carried = false;
    } else if (!(p1 > 0.0) || !std::isfinite(p1) || !(t1 > 0.0) || !std::isfinite(t1)) {
      run_outcome.station = {StationKind::incident, 1, 0.0};
      run_outcome.begin_point(1, 1, 1, t1, p1, ratio);
      report_failure(OutcomeKind::unsolvable_state, "(/' NO SHOCK INTO P1=',1PE12.5,' BAR AND T1=',E12.5,' K (BATCH)')",
                     {p1, t1});
      run_outcome.end_point(PointStatus::failed);
      carried = false;
    } else {
      indx.nof = 1;
      inpt.oxf(1) = ratio;
      indx.np = 1;
      inpt.p(1) = p1;
      indx.nt = 1;
      inpt.t(1) = t1;
      indx.iplt = 0;
      shck();
      carried = indx.npt >= 1;
    }
    page(i, first);
    cut_record(first);
  }
  shocks = case_shocks;
  miscl = case_miscl;
  reactn.rtemp = case_rtemp;
  inpt.t(1) = case_t;
}

}  // namespace vorel
