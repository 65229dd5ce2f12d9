// Rocket performance in a batch: rocket() at one ratio and one chamber pressure at a time,
// the case's own settings put back before each, since a rocket run changes them (the
// pressure ratios gain the chamber and the throat, a frozen pass leaves equilibrium off).
// Each chamber starts as the next chamber pressure of a list does: from the composition
// saved at the chamber before and its temperature.
#include "problems/rocket_batch.h"

#include <cmath>

#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "problems/batch_columns.h"
#include "problems/rocket.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

// The columns of a finite-area combustor: the combustor's end, whose entropy starts the
// expansion, and the throat (those of an infinite-area one are 1 and 2).
constexpr int finite_area_entropy_column = 2;
constexpr int finite_area_throat_column = 3;

}  // namespace

void rocket_batch(const RocketStates& states, const std::function<void(std::size_t, std::size_t)>& page) {
  const Rockt case_rockt = rockt;
  const Miscl case_miscl = miscl;
  const double case_t = inpt.t(1);
  BatchStart start;
  start.keep();
  bool carried = true;
  bool saved = false;  // the chamber before reached its throat, which saves its composition
  double chamber_t = case_rockt.tcest;
  for (std::size_t i = 0; i < states.n; ++i) {
    const std::size_t first = record_mark();
    rockt = case_rockt;
    miscl = case_miscl;
    inpt.t(1) = case_t;
    if (!carried) start.restore();
    if (saved) rockt.tcest = chamber_t;
    indx.npt = 0;  // a chamber that computes nothing leaves no page
    double ratio = 0.0;
    const double pc = states.pc[i];
    saved = false;
    if (!point_ratio(states.oxf, states.phi, i, ratio)) {
      carried = false;
    } else if (!(pc > 0.0) || !std::isfinite(pc)) {
      run_outcome.station = {rockt.fac ? StationKind::injector : StationKind::chamber, 0, 1.0};
      run_outcome.begin_point(1, 1, 1, 0.0, pc, ratio);
      report_failure(OutcomeKind::unsolvable_state, "(/' NO ROCKET FROM PC=',1PE12.5,' BAR (BATCH)')", {pc});
      run_outcome.end_point(PointStatus::failed);
      carried = false;
    } else {
      indx.nof = 1;
      inpt.oxf(1) = ratio;
      indx.np = 1;
      inpt.p(1) = pc;
      indx.nt = 1;
      indx.iplt = 0;
      rocket();
      carried = indx.npt >= 1 && prtout.ttt(1) > 0.0;
      saved = carried && indx.npt >= (rockt.fac ? finite_area_throat_column : 2);
    }
    page(i, first);
    cut_record(first);
    if (saved) {
      chamber_t = prtout.ttt(rockt.fac ? finite_area_entropy_column : 1);
      indx.npt = 1;
      misci.isv = 0;
      seten();
    }
  }
  rockt.npp = case_rockt.npp;
  miscl = case_miscl;
}

}  // namespace vorel
