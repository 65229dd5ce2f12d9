// An assigned enthalpy or entropy whose answer holds a condensed phase with little gas can
// fail from any estimate far from it: on the way the iteration passes temperatures at
// which the phase cannot stand beside its gas (a liquid above its boiling point), the gas
// moles the Newton step asks for swing by orders of magnitude, and the steps the gas moles
// allow leave the temperature where it is. The equilibrium at an assigned temperature has
// no such trouble, and both h and s of the equilibrium rise with the temperature at a given
// pressure: a scan and a bisection on temperature over such equilibria bracket the
// answer, and the point started from the bracket's nearer end converges (on a plateau of
// two phases the iteration holds them at their transition, as always).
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

constexpr int bisections = 8;          // a bracket of a factor 1.5 narrows to 0.16 % of T
constexpr double scan_factor = 1.5;    // the downward scan's step in temperature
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

void clear_estimate(int k) {
  seed_estimate(k);
  for (int j = indx.ng + 1; j <= indx.ngc && j <= max_species; ++j) comp.deln(j) = 0.0;
  misci.jsol = 0;
  misci.jliq = 0;
  misci.lsave = 0;
}

// The equilibrium at temperature t in column k, from the composition the column holds
// (the last trial's) or, failing that, from the case's own start; on success the assigned
// quantity there less its target (h/R or s/R), else NaN.
double trial(int k, double t, Assigned a, bool carried) {
  for (int attempt = carried ? 0 : 1; attempt <= 1; ++attempt) {
    if (attempt == 1) clear_estimate(k);
    miscl.tp = 1;
    miscl.hp = 0;
    miscl.sp = 0;
    indx.npt = k;
    miscr.tt = t;
    equilibrium::solve_point(false);
    miscl.tp = 0;
    miscl.hp = a.hp;
    miscl.sp = a.sp;
    if (miscr.tt != 0.0 && indx.npt == k) return a.hp ? prtout.hsum(k) - miscr.hsub0 : prtout.ssum(k) - miscr.s0;
  }
  return std::nan("");
}

// What the bracket found: the temperature to start from, or that the target lies beyond
// the equilibria the data reach (its side and the temperature of that end), or nothing.
struct Bracket {
  double t = 0.0;       // the bracket's end whose equilibrium lies nearer the target
  int beyond = 0;       // -1: below the equilibrium at the data's lowest temperature, +1: above its highest
  double end_t = 0.0;   // that end
  double end_value = 0.0;  // the assigned quantity there
};

// The bracket of the target. The scan comes down from the top in steps, each trial
// starting from the one before (a carbon-rich gas brings its graphite in on the way
// down), then bisects. The column is left as the trials left it.
Bracket bracket_target(int k, Assigned a) {
  QuietTrials quiet;
  const double target = a.hp ? miscr.hsub0 : miscr.s0;
  Bracket b;
  double hi = std::fmin(highest_trial, therm.tg(4));
  double f_hi = trial(k, hi, a, false);
  if (std::isnan(f_hi)) return b;
  double lo = hi, f_lo = f_hi;
  if (!(f_hi > 0.0)) {  // hotter than the first trial: up to the data's top
    hi = therm.tg(4);
    f_hi = trial(k, hi, a, false);
    if (std::isnan(f_hi)) return b;
    if (!(f_hi > 0.0)) return Bracket{0.0, 1, hi, f_hi + target};
  }
  while (f_lo > 0.0) {
    if (lo <= therm.tg(1)) return Bracket{0.0, -1, lo, f_lo + target};
    const double t = std::fmax(lo / scan_factor, therm.tg(1));
    const double f = trial(k, t, a, true);
    if (std::isnan(f)) return b;
    if (f > 0.0) {
      hi = t;
      f_hi = f;
    }
    lo = t;
    f_lo = f;
  }
  for (int n = 0; n < bisections; ++n) {
    const double mid = std::sqrt(lo * hi);
    const double f = trial(k, mid, a, true);
    if (std::isnan(f)) return b;
    if (f < 0.0) {
      lo = mid;
      f_lo = f;
    } else {
      hi = mid;
      f_hi = f;
    }
  }
  b.t = -f_lo < f_hi ? lo : hi;
  return b;
}

// The assigned value lies beyond every equilibrium the data reach: said so, and the
// point is dropped as eqlbrm drops one.
void report_beyond_data(int k, Assigned a, const Bracket& b) {
  const PointRecord record(indx.ip, indx.it, 0.0, miscr.pp, miscr.oxfl, indx.npt, miscr.tt);
  report_failure(OutcomeKind::temperature_range,
                 "(/' ASSIGNED ',A,'/R =',F14.4,' LIES ',A,' THE EQUILIBRIUM AT',F9.2,' K (',A,'/R =',F14.4,"
                 "'),'/' THE ',A,' TEMPERATURE OF THE DATA (EQLBRM)')",
                 {a.hp ? "H" : "S", a.hp ? miscr.hsub0 : miscr.s0, b.beyond < 0 ? "BELOW" : "ABOVE", b.end_t,
                  a.hp ? "H" : "S", b.end_value, b.beyond < 0 ? "LOWEST" : "HIGHEST"});
  indx.npt = k - 1;
  miscr.tt = 0.0;
  report_failure(OutcomeKind::stopped, "(/' CALCULATIONS STOPPED AFTER POINT',I3,'(EQLBRM)')", {indx.npt});
}

}  // namespace

void assigned_point(bool carried) {
  const int k = indx.npt;
  const Assigned a{miscl.hp != 0, miscl.sp != 0};
  const bool search = (a.hp || a.sp) && !miscl.tp && !miscl.vol && indx.nc != 0 && k >= 1 && k <= max_points;
  // An estimate that holds condensed species (an earlier point's, or the insert dataset's
  // at the first point) is only a first guess: a failure from it is tried from the case's
  // start.
  if (carried || indx.npr != 0)
    carried_point(!search);
  else
    equilibrium::solve_point(!search);
  // Converged, or kept by the temperature-range stop: the point is done.
  if (!search || miscr.tt != 0.0 || indx.npt != k - 1) return;

  indx.npt = k;
  const Bracket b = bracket_target(k, a);
  if (b.beyond != 0) return report_beyond_data(k, a, b);
  if (b.t != 0.0) {
    // The equilibrium at the bracket's end again, now as the point's estimate.
    {
      QuietTrials quiet;
      trial(k, b.t, a, true);
    }
    report("(/' TRY POINT',I3,' AGAIN FROM THE EQUILIBRIUM AT',F9.2,' K (EQLBRM)')", {k, b.t});
  } else {
    clear_estimate(k);
  }
  indx.npt = k;
  miscr.tt = b.t;
  equilibrium::solve_point(true);
}

}  // namespace vorel
