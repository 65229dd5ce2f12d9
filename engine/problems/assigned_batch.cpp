// Assigned states in a batch: the loop of thermp over arrays of states instead of the
// case's lists, one column, no report.
#include "problems/assigned_batch.h"

#include <cmath>

#include "equilibrium/assigned_point.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"
#include "transport/tranp.h"

namespace vorel {

namespace {

constexpr double kg_m3_volume = 1e5;  // specific volume as the engine holds it, times kg/m^3

bool given(const double* values, std::size_t i) { return values && !std::isnan(values[i]); }

// A state the iteration cannot start from: no point is computed.
bool unsolvable(double state, double t) {
  return !(state > 0.0) || !std::isfinite(state) || (miscl.tp && (!(t > 0.0) || !std::isfinite(t)));
}

void drop_unsolvable(std::size_t i, double state, double t) {
  run_outcome.begin_point(1, 1, 1, t, miscl.vol ? 0.0 : state, miscr.oxfl);
  report_failure(OutcomeKind::unsolvable_state,
                 miscl.vol ? "(/' NO EQUILIBRIUM AT RHO=',1PE12.5,' KG/CU M AND T=',E12.5,' K (BATCH)')"
                           : "(/' NO EQUILIBRIUM AT P=',1PE12.5,' BAR AND T=',E12.5,' K (BATCH)')",
                 {state, t});
  run_outcome.end_point(PointStatus::failed);
}

}  // namespace

void assigned_batch(const AssignedStates& states, BatchColumns& out) {
  miscl.eql = 1;
  const double case_t = inpt.t(1);
  double estimate = case_t;
  bool carried = false;
  double reactants_h = miscr.hsub0;
  const double case_s = miscr.s0;
  BatchStart start;
  start.keep();
  BatchCursor cursor;

  for (std::size_t i = 0; i < states.n; ++i) {
    if (!cursor.begin(states.oxf, states.phi, i, out)) {
      carried = false;
      continue;
    }
    if (cursor.new_ratio()) reactants_h = miscr.hsub0;
    const double state = states.state[i];
    const double t = given(states.t, i) ? states.t[i] : estimate;
    if (unsolvable(state, t)) {
      drop_unsolvable(i, state, t);
      cursor.end(out, i, false);
      carried = false;
      continue;
    }
    if (miscl.vol) {
      miscr.vv = kg_m3_volume / state;
      miscr.pp = inpt.p(1);
    } else {
      miscr.pp = state;
      miscr.vv = inpt.v(1);
    }
    miscr.tt = t;
    const bool assigned = given(states.assigned, i);
    if (miscl.sp) miscr.s0 = assigned ? states.assigned[i] : case_s;
    if (miscl.hp) miscr.hsub0 = assigned ? states.assigned[i] : reactants_h;
    if (!carried && i > 0) start.restore();
    assigned_point(carried);
    const bool solved = indx.npt >= 1;
    if (solved && miscl.trnspt && miscr.tt != 0.0) tranp();
    cursor.end(out, i, solved);
    // A stopped point (beyond the data) leaves no temperature to go on from.
    carried = solved && miscr.tt != 0.0;
    if (carried && !miscl.tp) estimate = miscr.tt;
    if (!carried) estimate = case_t;
  }
  indx.npt = 1;
}

}  // namespace vorel
