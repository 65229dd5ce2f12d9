// Rocket exit points: after the throat, the assigned pressure ratios, then the subsonic
// and the supersonic area ratios (each found by a short iteration on the pressure), the
// pages of eight columns that repeat the chamber and throat, and the frozen pass from the
// freezing column. Its working values are the rocket call's (rocket_sequence.h).
#include <cmath>
#include <cstdlib>

#include "equilibrium/seten.h"
#include "io/format.h"
#include "io/report_sink.h"
#include "problems/frozen.h"
#include "problems/rocket_sequence.h"
#include "report/rktout.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/run_outcome.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::rocket_sequence {

namespace {

// Area ratios from 10 on divide the subsonic estimate by the ratio; from 2 on the
// supersonic estimate is the gamma-based one.
constexpr double large_subsonic_ratio = 10.0;
constexpr double wide_supersonic_ratio = 2.0;
constexpr int area_iteration_limit = 11;  // ten corrections at most
// After a failed area point the supersonic estimates no longer extrapolate.
constexpr int no_extrapolation = 100;

void warn_pressure_ratio_omitted() {
  report_omitted_point("(/' WARNING!! FOR FROZEN PERFORMANCE, POINTS WERE OMITTED WHERE THE ASSIGNED'/' PRESSURE RATIOS WERE LESS "
         "THAN THE VALUE AT POINT nfz =',I3,' (ROCKET)')",
         {rockt.nfz});
}

void warn_area_ratio_omitted() {
  report_omitted_point("(/' WARNING!! FOR FROZEN PERFORMANCE, POINTS WERE OMITTED WHERE THE ASSIGNED'/' SUPERSONIC AREA RATIOS WERE "
         "LESS THAN THE VALUE AT POINT nfz =',I3,' (ROCKET)')",
         {rockt.nfz});
}

// Writes the page of columns 1..indx.npt and advances the plot rows past it.
void write_page(RocketCall& call) {
  if (!miscl.eql && rockt.nfz == 1) {
    // The chamber of a frozen expansion from the chamber shows its frozen cp and gamma.
    const Real cp = call.cp_frozen;
    prtout.cpr(1) = cp;
    const Real d = prtout.wm(1) != 0.0 ? cp - 1.0 / prtout.wm(1) : 0.0;
    prtout.gammas(1) = d != 0.0 ? cp / d : 0.0;
  }
  rktout();
  int row = indx.iplt + indx.npt;
  if (!rockt.page1) row -= call.throat_column;
  indx.iplt = row < max_plot_rows ? row : max_plot_rows;
  rockt.page1 = 0;
  if (indx.iplt > call.case_row) call.case_row = indx.iplt;
}

// A new column for the next point, after the last accepted one. A full page is written
// first; the next page goes on after the repeated chamber and throat columns.
void start_column(RocketCall& call, bool from_saved) {
  if (indx.npt >= max_points) {
    write_page(call);
    if (miscl.eql) report("(////)");
    misci.isv = from_saved ? 0 : indx.npt;
    indx.npt = call.throat_column + 1;
    if (miscl.eql) seten();
    return;
  }
  misci.isv = from_saved ? 0 : indx.npt;
  indx.npt += 1;
  if (!miscl.eql) return;
  // A liquid held with its solid: start from the saved composition instead.
  if (misci.jliq != 0 && misci.isv > 0) misci.isv = 0;
  seten();
}

// The estimate E of ln(Pinf/P) for the assigned area ratio eps.
void estimate_area_point(RocketCall& call) {
  const Real L = call.ln_eps;
  const Real lt = call.ln_throat_ratio;
  if (call.subsonic) {
    call.e = lt / ((subsonic_a * L * L + subsonic_b) * L + call.eps);
    if (call.eps < subsonic_near)
      call.e *= subsonic_near_factor;
    else if (call.eps > large_subsonic_ratio)
      call.e /= call.eps;
  } else if (call.eps < wide_supersonic_ratio) {
    const Real q = (supersonic_a * L + supersonic_b) * L;
    call.e = lt + std::sqrt(q > 0.0 ? q : 0.0);
  } else if (rockt.isup > 1 && rockt.supar(rockt.isup - 1) >= wide_supersonic_ratio && rockt.isup > call.isup_floor) {
    call.de = call.slope * (L - call.ln_aeat);
    call.e += call.de;
  } else {
    call.e = prtout.gammas(call.throat_column) + supersonic_slope * L;
  }
}

// Accepts the area-ratio column: it shows the assigned ratio; the next one follows.
Next accept_area_point(RocketCall& call) {
  rockt.aeat(indx.npt) = call.eps;
  call.area_iterations = 0;
  if (call.subsonic)
    call.isub += 1;
  else
    rockt.isup += 1;
  return Next::accepted;
}

// After each computation of an area-ratio column: converged, or a Newton step on
// ln(Pinf/P).
Next area_iteration(RocketCall& call) {
  const int npt = indx.npt;
  const Real gs = prtout.gammas(npt);
  if (gs <= 0.0) {
    // The column is dropped: a point of its own says so in the run's outcome.
    report_omitted_point(
        "(/' WARNING!!  AREA RATIO CALCULATION CANNOT BE DONE BECAUSE GAMMAs'/' CALCULATION IMPOSSIBLE. (ROCKET)')");
    indx.npt -= 1;
    call.area_iterations = 0;
    if (combustor_pending(call)) return Next::stopped;  // no combustor end: the page so far
    if (call.subsonic) {
      rockt.nsub = call.isub - 1;
    } else {
      call.isup_floor = no_extrapolation;
      if (rockt.nsub < 0) rockt.nsup = rockt.isup - 1;
      rockt.isup += 1;
    }
    miscr.tt = prtout.ttt(indx.npt);
    return Next::next_point;
  }
  if (miscl.debug(npt))
    report("(/' ITER=',I2,2X,'ASSIGNED AE/AT=',F14.7,3X,'AE/AT=',F14.7,/2X,'PC/P=',F14.7,2X,'DELTA LN PCP=',F14.7)",
           {call.area_iterations, call.eps, rockt.aeat(npt), rockt.app(npt), call.de});
  if (std::fabs(rockt.aeat(npt) - call.eps) / call.eps <= area_tolerance || std::fabs(call.de) < area_tolerance)
    return accept_area_point(call);
  call.ln_aeat = rockt.aeat(npt) > 0.0 ? std::log(rockt.aeat(npt)) : 0.0;
  call.area_iterations += 1;
  if (call.area_iterations >= area_iteration_limit) {
    report_point_verdict(PointStatus::unreliable, OutcomeKind::no_convergence,
                         "(/' WARNING!!  DID NOT CONVERGE FOR AREA RATIO =',F10.5,' (ROCKET)')", {call.eps});
    return accept_area_point(call);
  }
  const Real d = call.usq - gs * comp.enn * miscr.rr * miscr.tt;
  call.slope = d != 0.0 ? gs * call.usq / d : 0.0;
  call.de = call.slope * (call.ln_eps - call.ln_aeat);
  call.e += call.de;
  if (call.e < 0.0) {
    call.e = least_ln_pressure_ratio;
    rockt.app(npt) = least_pressure_ratio;
  } else {
    rockt.app(npt) = std::exp(call.e);
  }
  miscr.pp = call.pinf / rockt.app(npt);
  return Next::compute;
}

// The next area-ratio point, or the end of the sequence.
Next next_area_point(RocketCall& call) {
  for (int tries = 0; tries <= max_supersonic_ratios + max_subsonic_ratios; ++tries) {
    if (call.isub <= rockt.nsub) {
      call.subsonic = 1;
      call.eps = rockt.subar(call.isub);
      // With a finite-area combustor the first subsonic ratio is its contraction ratio.
      if (rockt.fac && call.isub == 1)
        run_outcome.station = {StationKind::combustor_end, 0, call.eps, !miscl.eql};
      else
        run_outcome.station = {StationKind::subsonic, rockt.fac ? call.isub - 1 : call.isub, call.eps, !miscl.eql};
    } else {
      // The subsonic ratios are used up: a negative count says so.
      if (rockt.nsub > 0) rockt.nsub = -rockt.nsub;
      call.isub = 1;
      if (rockt.isup > rockt.nsup) return Next::sequence_end;
      call.subsonic = 0;
      call.eps = rockt.supar(rockt.isup);
      run_outcome.station = {StationKind::supersonic, rockt.isup, call.eps, !miscl.eql};
      if (!miscl.eql && rockt.nfz >= 3 && call.eps <= rockt.aeat(rockt.nfz)) {
        // Upstream of the freezing point.
        warn_area_ratio_omitted();
        rockt.isup += 1;
        if (rockt.isup > rockt.nsup) {
          rockt.area = 0;
          rockt.isup = call.isup_frozen;
          return Next::sequence_end;
        }
        continue;
      }
    }
    if (call.eps <= 0.0 || (call.subsonic && !subsonic_ratio_allowed(call, call.eps))) {  // skip a ratio that cannot be
      if (call.subsonic)
        call.isub += 1;
      else
        rockt.isup += 1;
      continue;
    }
    call.de = 1.0;
    call.area_iterations = 1;
    call.ln_eps = std::log(call.eps);
    estimate_area_point(call);
    if (!call.subsonic && call.point == rockt.nfz) call.isup_frozen = rockt.isup;
    // The first subsonic point starts from the composition saved at the throat set-up.
    start_column(call, call.subsonic && call.isub == 1);
    call.point += 1;
    rockt.area = 1;
    rockt.app(indx.npt) = std::exp(call.e);
    miscr.pp = call.pinf / rockt.app(indx.npt);
    return Next::compute;
  }
  return Next::sequence_end;
}

// The open case has a point of this chamber pressure and ratio, frozen, at the station.
bool frozen_point_recorded(const CaseOutcome& c, StationKind kind, int index) {
  for (const PointOutcome& p : c.points)
    if (p.ratio == c.ratios && p.ip == indx.ip && p.station.frozen && p.station.kind == kind &&
        p.station.index == index)
      return true;
  return false;
}

// A stopped frozen expansion leaves its later exits of this chamber pressure uncomputed:
// the case's record says how many, besides the stopped point's own message.
void note_frozen_columns_lost(const RocketCall& call) {
  const CaseOutcome* c = run_outcome.open_case();
  if (!c) return;
  int lost = 0;
  const int ratios = rockt.npp - 1 - call.last_chamber_point;
  for (int i = 1; i <= ratios; ++i)
    if (!frozen_point_recorded(*c, StationKind::pressure_ratio, i)) ++lost;
  // With a finite-area combustor the first subsonic ratio is the contraction ratio.
  const int subsonic = std::abs(rockt.nsub) - (rockt.fac ? 1 : 0);
  for (int i = 1; i <= subsonic; ++i)
    if (!frozen_point_recorded(*c, StationKind::subsonic, i)) ++lost;
  for (int i = 1; i <= rockt.nsup; ++i)
    if (!frozen_point_recorded(*c, StationKind::supersonic, i)) ++lost;
  run_outcome.note(OutcomeKind::temperature_range,
                   io::format("(' THE FROZEN EXPANSION STOPPED:',I3,' MORE EXIT COLUMNS NOT COMPUTED (ROCKET)')",
                              {lost})
                       .front());
}

}  // namespace

Real area_ratio_of_column(const RocketCall& call) {
  const Real u = std::sqrt(call.usq > 0.0 ? call.usq : 0.0);
  const Real d = u * miscr.pp * rockt.awt;
  return d != 0.0 ? comp.enn * prtout.ttt(indx.npt) / d : 0.0;
}

Next column_accepted(RocketCall& call) {
  if (combustor_pending(call) && indx.npt > call.throat_column) return combustor_balance(call);
  transport_hook();
  if (indx.npt == rockt.nfz) {
    if (miscl.eql) workspace.frozen.saved = 1;
    miscl.eql = call.equilibrium_input;  // frozen-only mode continues frozen from here
  }
  return Next::next_point;
}

Next choose_next_point(RocketCall& call) {
  // The assigned pressure ratios, in order; in frozen expansion those upstream of the
  // freezing point are left out.
  // While the combustor iteration runs, the point after the throat is the combustor end.
  while (!combustor_pending(call) && call.point < rockt.npp) {
    const int index = call.point - call.last_chamber_point;
    const Real assigned = rockt.pcp(index);
    run_outcome.station = {StationKind::pressure_ratio, index, assigned, !miscl.eql};
    // With a finite-area combustor the assigned ratio is Pinj/P.
    const Real ratio = rockt.fac && prtout.ppp(1) != 0.0 ? assigned * call.pinf / prtout.ppp(1) : assigned;
    if (!miscl.eql && ratio < rockt.app(rockt.nfz)) {
      warn_pressure_ratio_omitted();
      call.point += 1;
      continue;
    }
    if (!pressure_ratio_allowed(assigned)) {
      call.point += 1;
      continue;
    }
    start_column(call, false);
    rockt.app(indx.npt) = ratio;
    miscr.pp = ratio != 0.0 ? call.pinf / ratio : call.pinf;
    call.point += 1;
    return Next::compute;
  }
  return next_area_point(call);
}

Next exit_column(RocketCall& call) {
  rockt.aeat(indx.npt) = area_ratio_of_column(call);
  if (rockt.area) return area_iteration(call);
  return Next::accepted;
}

Next area_point_failed(RocketCall& call) {
  // The failed column is dropped; no further supersonic ratios for this chamber pressure,
  // the remaining subsonic ones are still tried from the last good column.
  call.area_iterations = 0;
  if (combustor_pending(call)) return Next::stopped;  // no combustor end: the page so far
  rockt.isup = rockt.nsup + 1;
  if (call.subsonic) call.isub += 1;
  miscr.tt = prtout.ttt(indx.npt);
  return Next::next_point;
}

Next end_of_sequence(RocketCall& call, bool stopped) {
  write_page(call);
  if (stopped && !miscl.eql) {
    rockt.area = 0;
    report("(/' WARNING!!  CALCULATIONS WERE STOPPED BECAUSE NEXT POINT IS MORE'/' THAN 50 K BELOW THE TEMPERATURE "
           "RANGE OF A CONDENSED SPECIES (ROCKET)')");
    note_frozen_columns_lost(call);
  }
  rockt.nsub = std::abs(rockt.nsub);
  if (!stopped && rockt.froz && miscl.eql) return Next::frozen_pass;
  return Next::pressure_done;
}

Next start_frozen_pass(RocketCall& call) {
  const int nfz = clamped(rockt.nfz, 1, max_points);
  miscl.eql = 0;
  indx.iplt = call.pressure_row;
  if (!workspace.frozen.saved || nfz > indx.npt) {
    report_missing_frozen_set();
    return Next::pressure_done;
  }
  // The frozen composition is that of column nfz, its condensed species included.
  misci.jsol = 0;
  misci.jliq = 0;
  indx.npr = 0;
  for (int j = clamped(indx.ngp1, 1, max_species + 1); j <= clamped(indx.ngc, max_species); ++j)
    if (comp.en(j, nfz) > 0.0 && indx.npr < max_in_solution) indx.jcond(++indx.npr) = j;
  rockt.page1 = 1;
  call.point = nfz;
  miscr.tt = prtout.ttt(nfz);
  rockt.area = 0;
  call.area_iterations = 0;
  // The first subsonic ratio of a finite-area combustor is its contraction ratio: the
  // combustor end, not an exit point of the frozen pass.
  const int first_exit_subsonic = rockt.fac ? 2 : 1;
  call.isub = first_exit_subsonic;
  rockt.isup = 1;
  if (nfz == indx.npt) return Next::sequence_end;
  comp.enn = 1.0 / prtout.wm(nfz);
  indx.npt = nfz;
  if (nfz == 1) return throat_setup(call, false);
  if (rockt.nsub >= first_exit_subsonic) {
    rockt.nsub = -rockt.nsub;
    report("(/' WARNING!!  FOR FROZEN PERFORMANCE, SUBSONIC AREA '/' RATIOS WERE OMITTED SINCE nfz IS GREATER THAN 1 "
           "(ROCKET)')");
  }
  if (rockt.app(nfz) < rockt.app(call.throat_column)) {
    report("(/' WARNING!!  FREEZING IS NOT ALLOWED AT A SUBSONIC PRESSURE RATIO FOR nfz GREATER'/' THAN 1. FROZEN "
           "PERFORMANCE CALCULATIONS WERE OMITTED (ROCKET)')");
    return Next::pressure_done;
  }
  return Next::next_point;
}

}  // namespace vorel::rocket_sequence
