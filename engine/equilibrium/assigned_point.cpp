// An assigned enthalpy or entropy whose answer holds a condensed phase with little gas can
// fail from any estimate far from it: on the way the iteration passes temperatures at
// which the phase cannot stand beside its gas (a liquid above its boiling point), the gas
// moles the Newton step asks for swing by orders of magnitude, and the steps the gas moles
// allow leave the temperature where it is. The equilibrium at an assigned temperature has
// no such trouble, and both h and s of the equilibrium rise with the temperature at a given
// pressure: a bisection on temperature over such equilibria brackets the answer, and the
// point started from the bracket's nearer end converges (on a plateau of two phases the
// iteration holds them at their transition, as always).
#include "equilibrium/assigned_point.h"

#include <cmath>
#include <vector>

#include "equilibrium/carried_point.h"
#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr int bisections = 10;        // the bracket narrows to 0.3 % of T from 200-6000 K
constexpr double highest_trial = 6000.0;

// Trial points leave neither report lines nor records: the case's record is put back as
// it was when they began.
class QuietTrials {
 public:
  QuietTrials() : c_(run_outcome.open_case()), dropped_(run_outcome.messages_dropped) {
    if (c_) {
      points_ = c_->points;
      messages_ = c_->messages;
      warnings_ = c_->warnings;
    }
  }
  ~QuietTrials() {
    if (c_) {
      c_->points = std::move(points_);
      c_->messages = std::move(messages_);
      c_->warnings = std::move(warnings_);
    }
    run_outcome.messages_dropped = dropped_;
  }
  QuietTrials(const QuietTrials&) = delete;
  QuietTrials& operator=(const QuietTrials&) = delete;

 private:
  ReportPause pause_;
  CaseOutcome* c_;
  std::vector<PointOutcome> points_;
  std::vector<OutcomeMessage> messages_, warnings_;
  int dropped_;
};

struct Assigned {
  bool hp, sp;
};

// The equilibrium at temperature t in column k from the case's own start; on success the
// assigned quantity there less its target (h/R or s/R), else NaN.
double trial(int k, double t, Assigned a) {
  seed_estimate(k);
  for (int j = indx.ng + 1; j <= indx.ngc && j <= max_species; ++j) comp.deln(j) = 0.0;
  misci.jsol = 0;
  misci.jliq = 0;
  misci.lsave = 0;
  miscl.tp = 1;
  miscl.hp = 0;
  miscl.sp = 0;
  indx.npt = k;
  miscr.tt = t;
  equilibrium::solve_point(false);
  miscl.tp = 0;
  miscl.hp = a.hp;
  miscl.sp = a.sp;
  if (miscr.tt == 0.0 || indx.npt != k) return std::nan("");
  return a.hp ? prtout.hsum(k) - miscr.hsub0 : prtout.ssum(k) - miscr.s0;
}

// The temperature, bracketing the target, whose equilibrium lies nearer it; 0 when the
// target is not bracketed or a trial fails. The column is left as the trials left it.
double bracketed_temperature(int k, Assigned a) {
  QuietTrials quiet;
  double lo = therm.tg(1), hi = std::fmin(highest_trial, therm.tg(4));
  const double f_lo = trial(k, lo, a), f_hi = trial(k, hi, a);
  if (!(f_lo < 0.0 && f_hi > 0.0)) return 0.0;
  double near_lo = f_lo, near_hi = f_hi;
  for (int n = 0; n < bisections; ++n) {
    const double mid = std::sqrt(lo * hi);
    const double f = trial(k, mid, a);
    if (std::isnan(f)) return 0.0;
    if (f < 0.0) {
      lo = mid;
      near_lo = f;
    } else {
      hi = mid;
      near_hi = f;
    }
  }
  return -near_lo < near_hi ? lo : hi;
}

}  // namespace

void assigned_point(bool carried) {
  const int k = indx.npt;
  const Assigned a{miscl.hp != 0, miscl.sp != 0};
  const bool search = (a.hp || a.sp) && !miscl.tp && !miscl.vol && indx.nc != 0 && k >= 1 && k <= max_points;
  if (carried)
    carried_point(!search);
  else
    equilibrium::solve_point(!search);
  // Converged, or kept by the temperature-range stop: the point is done.
  if (!search || miscr.tt != 0.0 || indx.npt != k - 1) return;

  indx.npt = k;
  const double t = bracketed_temperature(k, a);
  if (t != 0.0) {
    // The equilibrium at the bracket's end again, now as the point's estimate.
    {
      QuietTrials quiet;
      trial(k, t, a);
    }
    report("(/' TRY POINT',I3,' AGAIN FROM THE EQUILIBRIUM AT',F9.2,' K (EQLBRM)')", {k, t});
  } else {
    seed_estimate(k);
    misci.jsol = 0;
    misci.jliq = 0;
    misci.lsave = 0;
  }
  indx.npt = k;
  miscr.tt = t;
  equilibrium::solve_point(true);
}

}  // namespace vorel
