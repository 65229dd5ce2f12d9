// Rocket performance: the sequence of a case (mixture ratios, assigned chamber
// temperatures, chamber pressures), the column loop of one chamber pressure, the chamber
// and the search for the throat. The exit points, the area-ratio iteration, the pages and
// the frozen pass are in rocket_exits.cpp; the frozen points in frozen.cpp; the pages of
// the report in report/rktout.cpp. The working values of a call are a RocketCall
// (rocket_sequence.h), made fresh by rocket() and passed to every step.
#include "problems/rocket.h"

#include <cmath>

#include "equilibrium/carried_point.h"
#include "equilibrium/eqlbrm.h"
#include "equilibrium/newof.h"
#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "problems/frozen.h"
#include "problems/rocket_sequence.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/run_outcome.h"
#include "state/workspace.h"
#include "transport/tranp.h"

namespace vorel {

namespace rocket_sequence {

namespace {

// |M**2 - 1| accepted at the throat (a double constant).
constexpr double throat_tolerance = 4e-5;
// The walk in pressure after the corrections: steps of 1/20 of the last one, 20 at most.
constexpr double search_fraction = 20.0;
constexpr int search_steps = -19;
// The chamber exponent of the first throat estimate when the chamber gives none.
constexpr double fallback_gamma = 1.2;
// At most this many points (chamber and throat counted) allow nfz > 2.
constexpr int points_for_late_freezing = max_points - 2;

void write_throat_ratio(const RocketCall& call) {
  if (miscl.eql && !miscl.short_bn) report("(' Pinf/Pt =',F9.6)", {rockt.app(call.throat_column)});
}

void warn_difficulty() { report("(/' WARNING!!  DIFFICULTY IN LOCATING THROAT (ROCKET)')"); }
void warn_discontinuity() { report("(/' WARNING!!  DISCONTINUITY AT THE THROAT (ROCKET)')"); }

// The throat is accepted at the current column: its area per unit mass flow, and
// ln(Pinf/Pt) for the estimates of the area-ratio points.
Next accept_throat(RocketCall& call) {
  const int t = call.throat_column;
  const Real u = std::sqrt(call.usq > 0.0 ? call.usq : 0.0);
  rockt.awt = u * miscr.pp != 0.0 ? comp.enn * miscr.tt / (u * miscr.pp) : 0.0;
  call.ln_throat_ratio = std::log(rockt.app(t));
  // The throat's own area over the throat area: 1 (the formula of the exits would give
  // it with a rounding error either side, and a row of five decimals).
  rockt.aeat(t) = 1.0;
  return Next::accepted;
}

// After a correction of the throat pressure: the new ratio, the condensed count, the
// line, one correction fewer, and the throat once more.
Next throat_corrected(RocketCall& call) {
  rockt.app(call.throat_column) = call.pinf / miscr.pp;
  call.condensed_at_correction = indx.npr;
  write_throat_ratio(call);
  call.corrections_left -= 1;
  return Next::compute;
}

// The throat column has been computed at miscr.pp: is the flow sonic there?
Next throat_test(RocketCall& call) {
  const int t = call.throat_column;
  const int npt = indx.npt;
  if (call.discontinuity) {
    prtout.gammas(t) = 0.0;
    return accept_throat(call);
  }
  const Real pvg = miscr.pp * prtout.vlm(npt) * prtout.gammas(npt);
  miscr.vv = prtout.vlm(npt);
  if (pvg == 0.0) {
    warn_difficulty();
    return accept_throat(call);
  }
  const Real msq = call.usq / pvg;
  if (miscl.debug(npt)) report("(/' USQ=',E15.8,5X,'PVG=',E15.8)", {call.usq, pvg});
  if (std::fabs(msq - 1.0) <= throat_tolerance) return accept_throat(call);

  if (call.corrections_left > 0) {
    call.p_before = miscr.pp;
    const Real gamma = prtout.gammas(t);
    if (misci.jsol != 0) {
      call.melting_t = miscr.tt;
      miscr.pp = miscr.pp * (1.0 + gamma * msq) / (1.0 + gamma);
    } else if (call.melting_t == 0.0) {
      miscr.pp = miscr.pp * (1.0 + gamma * msq) / (1.0 + gamma);
    } else {
      // The pair of phases seen at an earlier estimate is gone: the throat lies at the
      // phase change, where the temperature returns to the melting point.
      warn_discontinuity();
      const Real d = comp.enn * prtout.dlvtp(t);
      if (d != 0.0 && miscr.tt > 0.0)
        miscr.pp = miscr.pp * std::exp(prtout.cpr(t) * std::log(call.melting_t / miscr.tt) / d);
      rockt.app(t) = call.pinf / miscr.pp;
      write_throat_ratio(call);
      call.discontinuity = 1;
      return Next::compute;
    }
    return throat_corrected(call);
  }

  if (call.corrections_left == 0) {
    if (indx.npr == call.condensed_at_correction) {
      warn_difficulty();
      return accept_throat(call);
    }
    // The number of condensed species changed at the last correction: walk down from the
    // higher of the two pressures until it changes again.
    call.search_step = std::fabs(miscr.pp - call.p_before) / search_fraction;
    if (call.p_before > miscr.pp) miscr.pp = call.p_before;
    warn_discontinuity();
    miscr.pp -= call.search_step;
    return throat_corrected(call);
  }
  if (call.corrections_left < search_steps) {
    warn_difficulty();
    return accept_throat(call);
  }
  if (indx.npr == call.condensed_at_correction) {
    miscr.pp -= call.search_step;
    return throat_corrected(call);
  }
  return accept_throat(call);
}

// A column has been computed without failure.
Next column_computed(RocketCall& call) {
  if (call.point <= call.last_chamber_point) {
    if (rockt.fac) return combustor_chamber_column(call);
    transport_hook();
    if (indx.npt == rockt.nfz) {
      workspace.frozen.saved = miscl.eql;
      miscl.eql = call.equilibrium_input;  // frozen-only mode freezes here
    }
    return Next::throat_setup;
  }
  call.usq = 2.0 * miscr.rr * (prtout.hsum(1) - prtout.hsum(indx.npt));
  if (call.point <= call.last_chamber_point + 1) return throat_test(call);
  return exit_column(call);
}

// One column: eqlbrm in equilibrium, else frozen. The one place where a failed column is
// handled: the column already lies dropped (indx.npt lowered) when miscr.tt is 0, except
// after the temperature-range stop of eqlbrm, which keeps it.
Next compute_column(RocketCall& call) {
  const int before = indx.npt;
  const bool equilibrium = miscl.eql != 0;
  run_outcome.station.frozen = !equilibrium;
  // Every column after the chamber starts from an earlier column's composition: a failure
  // with condensed species in that estimate is tried once more from a fresh one.
  if (equilibrium && call.point > 1)
    carried_point();
  else if (equilibrium)
    eqlbrm();
  else {
    // A frozen column is no eqlbrm point: the run's outcome records it here.
    const PointRecord record(indx.ip, indx.it, miscr.tt, miscr.pp, miscr.oxfl, indx.npt, miscr.tt);
    frozen();
  }
  if (miscr.tt != 0.0) {
    if (equilibrium && indx.npt == rockt.nfz) call.cp_frozen = therm.cpsum;
    return column_computed(call);
  }
  if (before == rockt.nfz && indx.npt < before) workspace.frozen.saved = 0;
  if (indx.npt < 1) return Next::pressure_done;
  if (equilibrium && rockt.area && indx.npt < before) return area_point_failed(call);
  return Next::stopped;
}

// The warnings of the preparation.
void warn_subsonic_omitted() {
  report("(/' WARNING!!  FOR FROZEN PERFORMANCE, SUBSONIC AREA '/' RATIOS WERE OMITTED SINCE nfz IS GREATER THAN 1 (ROCKET)')");
}

// One chamber pressure: the columns in order until its pages are written. False when
// the case must end at once (no column left after a failure).
bool run_pressure(RocketCall& call, int ip) {
  rockt.area = 0;
  call.area_iterations = 0;
  call.isub = 1;
  miscl.hp = inpt.t(1) == 0.0;
  miscl.tp = !miscl.hp;
  miscl.sp = 0;
  miscl.eql = 1;
  call.pinf = inpt.p(ip);
  miscr.pp = call.pinf;
  call.point = 1;
  call.corrections_left = 3;
  rockt.isup = 1;
  call.isup_floor = 1;
  rockt.page1 = 1;
  call.pressure_row = call.case_row;
  indx.iplt = call.case_row;
  workspace.frozen.saved = 0;
  indx.npt = 1;
  combustor_start(call);
  run_outcome.station = {rockt.fac ? StationKind::injector : StationKind::chamber, 0, 1.0};

  Next next = Next::compute;
  for (int pass = 1; pass <= max_rocket_columns; ++pass) {
    switch (next) {
      case Next::compute:
        next = compute_column(call);
        if (next == Next::pressure_done && indx.npt < 1) return false;
        break;
      case Next::throat_setup:
        next = throat_setup(call, true);
        break;
      case Next::accepted:
        next = column_accepted(call);
        break;
      case Next::next_point:
        next = choose_next_point(call);
        break;
      case Next::sequence_end:
        next = end_of_sequence(call, false);
        break;
      case Next::stopped:
        next = end_of_sequence(call, true);
        break;
      case Next::frozen_pass:
        next = start_frozen_pass(call);
        break;
      case Next::pressure_done:
        return true;
      case Next::case_done:
        return false;
    }
  }
  report("(/' WARNING!!  CALCULATIONS WERE STOPPED AFTER',I5,' COLUMNS FOR ONE CHAMBER PRESSURE (ROCKET)')",
         {max_rocket_columns});
  if (indx.npt >= 1) {
    miscr.tt = 0.0;
    end_of_sequence(call, true);
  }
  return true;
}

}  // namespace

void transport_hook() {
  if (miscl.trnspt) tranp();
}

Next throat_setup(RocketCall& call, bool after_chamber) {
  const int c = call.entropy_column;
  const int t = call.throat_column;
  miscr.s0 = prtout.ssum(c);
  miscl.sp = 1;
  miscl.tp = 0;
  miscl.hp = 0;
  // Pinf/Pt = ((g + 1)/2)**(g/(g - 1)), whose limit at g = 1 is e**0.5; a chamber
  // without a usable exponent starts from the value of g = 1.2.
  Real g = prtout.gammas(c);
  if (g <= 0.0) g = fallback_gamma;
  rockt.app(t) = std::fabs(g - 1.0) > 1e-9 ? std::pow((g + 1.0) / 2.0, g / (g - 1.0)) : std::exp(0.5);
  call.corrections_left = 3;
  call.melting_t = 0.0;
  call.discontinuity = 0;
  write_throat_ratio(call);
  run_outcome.station = {StationKind::throat, 0, 1.0};
  miscr.pp = call.pinf / rockt.app(t);
  // The throat starts from the chamber's composition, which is saved for the area-ratio
  // points and the next chamber pressure; a frozen pass keeps the saved one.
  misci.isv = -c;
  indx.npt = t;
  if (after_chamber) seten();
  call.point = call.last_chamber_point + 1;
  return Next::compute;
}

}  // namespace rocket_sequence

using rocket_sequence::RocketCall;

void rocket() {
  RocketCall call{};  // all zero: nothing carries over from an earlier call
  workspace.frozen = {};  // nor the freezing column's composition
  call.case_row = indx.iplt;
  call.entropy_column = 1;
  call.last_chamber_point = 1;
  call.throat_column = 2;
  rockt.app(1) = 1.0;
  rockt.iopt = 0;
  rockt.npp += 2;

  if (rockt.fac) {
    if (!rocket_sequence::combustor_preparation(call)) {
      indx.iplt = indx.iplt > call.case_row ? indx.iplt : call.case_row;
      return;
    }
  } else if (!miscl.eql && rockt.nfz > 1 && rockt.nsub > 0) {
    rockt.nsub = 0;
    rocket_sequence::warn_subsonic_omitted();
  }
  const int total = rockt.npp + rockt.nsub + rockt.nsup;
  if (rockt.nfz > 2 && total > rocket_sequence::points_for_late_freezing) {
    report("(/' WARNING!!  nfz NOT ALLOWED TO BE > 2 IF THE TOTAL'/' NUMBER OF POINTS IS >',I3,' (ROCKET)')",
           {rocket_sequence::points_for_late_freezing});
    rockt.nfz = 1;
    rockt.froz = 0;
  }
  rockt.nsub = clamped(rockt.nsub, max_subsonic_ratios);
  rockt.nsup = clamped(rockt.nsup, max_supersonic_ratios);
  rockt.npp = clamped(rockt.npp, 2, max_pressure_ratios + 2);

  call.equilibrium_input = miscl.eql;
  miscr.tt = rockt.tcest;
  miscr.pp = inpt.p(1);
  rockt.app(call.entropy_column) = 1.0;

  const int nof = clamped(indx.nof, max_ratios);
  const int np = clamped(indx.np, max_pressures);
  const int nt = clamped(indx.nt, 1, max_temperatures);
  for (int iof = 1; iof <= nof; ++iof) {
    indx.it = 1;
    miscr.oxfl = inpt.oxf(iof);
    miscl.tp = inpt.t(1) != 0.0;
    miscl.hp = !miscl.tp;
    miscl.sp = 0;
    newof();
    if (inpt.t(1) != 0.0) miscr.tt = inpt.t(1);
    for (;;) {
      for (int ip = 1; ip <= np; ++ip) {
        indx.ip = ip;
        if (!rocket_sequence::run_pressure(call, ip)) {
          indx.iplt = indx.iplt > call.case_row ? indx.iplt : call.case_row;
          return;
        }
        if (ip == np && indx.it >= nt && iof == nof) continue;
        // The next chamber starts from this one's saved composition and temperature.
        report("(////)");
        indx.npt = 1;
        misci.isv = 0;
        seten();
        miscr.tt = prtout.ttt(call.entropy_column);
      }
      if (indx.it >= nt) break;
      indx.it += 1;
      miscr.tt = inpt.t(indx.it);
    }
  }
  indx.iplt = indx.iplt > call.case_row ? indx.iplt : call.case_row;
}

}  // namespace vorel
