// The finite-area combustor: the chamber pressure of the input is the injector's, and the
// pressure Pinf of the equivalent infinite-area chamber (same enthalpy, isentropic to the
// throat) lies below it. An outer iteration around the rocket's columns finds it: guess
// Pinf, compute the infinite-area point (column 2), the throat (3) and the point at the
// contraction ratio (4), form the injector pressure that the flow there implies (static
// pressure plus momentum flux), and correct Pinf until that pressure is the assigned one.
// Column 4 then becomes the combustor end in column 2. Its working values are the
// rocket call's (rocket_sequence.h).
#include <cmath>

#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "problems/rocket_sequence.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/run_outcome.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::rocket_sequence {

namespace {

// The mass-flux input starts from a contraction ratio of 2 and takes 2350 m/s as the
// characteristic velocity of its first estimates, made in four passes.
constexpr double first_contraction_ratio = 2.0;
constexpr double estimated_cstar = 2350.0;
constexpr int estimate_passes = 4;
// The iteration gives up after this many passes (each one a combustor column, a throat
// and the point at the contraction ratio) and goes on with the next chamber pressure.
constexpr int combustor_pass_limit = 25;

constexpr int injector = 1;
constexpr int combustor_end = 2;
constexpr int contraction_point = 4;

// The empirical Pinf/Pinj of a contraction ratio.
Real ratio_of_contraction(Real a) {
  const Real d = 1.0 - combustor_ratio_c * a;
  return d != 0.0 ? (combustor_ratio_a - combustor_ratio_b * a) / d : 1.0;
}

void freeze_here(const RocketCall& call) {
  if (indx.npt == rockt.nfz) {
    workspace.frozen.saved = miscl.eql;
    miscl.eql = call.equilibrium_input;
  }
}

// The first estimate of Pinf (Pa) from the contraction ratio; with the mass-flux input the
// contraction ratio is estimated with it. False when that estimate falls below 1.
bool first_estimate(RocketCall& call, Real& pinf) {
  for (int pass = 1; pass <= estimate_passes; ++pass) {
    call.ratio_ac = ratio_of_contraction(rockt.acat);
    pinf = call.ratio_ac * call.pinj_computed;
    if (rockt.iopt == 1) return true;
    rockt.acat = pinf / (rockt.ma * estimated_cstar);
    if (rockt.acat < 1.0) {
      report_failure(OutcomeKind::dataset,
                     "(/' INPUT VALUE OF mdot/a =',F12.3,' IS TOO LARGE.'/' GIVES CONTRACTION RATIO ESTIMATE LESS THAN 1 "
                     "(ROCKET)')",
                     {rockt.ma});
      return false;
    }
    call.ratio_ac_before = call.ratio_ac;
    if (rockt.debugf) {
      if (pass == 1) report("(/'  ITERATION',9X,'PC',7X,'CONTRACTION RATIO')");
      report("(5X,I2,7X,F12.2,3X,F12.6)", {pass, pinf, rockt.acat});
    }
  }
  rockt.subar(1) = rockt.acat;
  return true;
}

// Converged: column 4 becomes the combustor end; the exit points follow the throat.
Next combustor_converged(RocketCall& call) {
  rockt.app(injector) = prtout.ppp(combustor_end) / prtout.ppp(injector);
  call.combustor_converged = 1;
  rockt.area = 0;
  call.isub = 2;  // the contraction ratio is the first subsonic ratio, and it is done
  // The combustor end shows the contraction ratio it was computed at, as every area-ratio
  // column shows its assigned ratio (the computed one meets it within 4e-5).
  const Real contraction = call.eps;
  const Real pinf = call.pinf;
  indx.npt = combustor_end;
  misci.isv = contraction_point;
  seten();
  const int from = contraction_point, to = combustor_end;
  prtout.gammas(to) = prtout.gammas(from);
  prtout.vlm(to) = prtout.vlm(from);
  prtout.cpr(to) = prtout.cpr(from);
  prtout.dlvpt(to) = prtout.dlvpt(from);
  prtout.dlvtp(to) = prtout.dlvtp(from);
  prtout.hsum(to) = prtout.hsum(from);
  prtout.ppp(to) = prtout.ppp(from);
  prtout.ssum(to) = prtout.ssum(from);
  prtout.totn(to) = prtout.totn(from);
  prtout.ttt(to) = prtout.ttt(from);
  prtout.wm(to) = prtout.wm(from);
  rockt.app(combustor_end) = pinf != 0.0 ? prtout.ppp(injector) / pinf : 0.0;
  if (!miscl.short_bn) report("(' END OF CHAMBER ITERATIONS')");
  rockt.aeat(combustor_end) = contraction;
  run_outcome.move_point(StationKind::combustor_end, combustor_end);
  transport_hook();
  indx.npt = call.throat_column;
  call.point = call.throat_column;
  return Next::next_point;
}

}  // namespace

bool combustor_preparation(RocketCall& call) {
  miscl.eql = 1;
  rockt.npp += 1;
  if (rockt.acat != 0.0) {
    rockt.iopt = 1;
    // A combustor narrower than its throat has no subsonic point at its area ratio.
    if (rockt.acat < 1.0) {
      report_failure(OutcomeKind::dataset, "(/' FATAL ERROR!! ac/at =',F10.5,' IS LESS THAN 1 FOR fac PROBLEM (ROCKET)')",
                     {rockt.acat});
      miscr.tt = 0.0;
      return false;
    }
  } else if (rockt.ma != 0.0) {
    rockt.iopt = 2;
  } else {
    report_failure(OutcomeKind::dataset, "(/' FATAL ERROR!! EITHER mdot OR ac/at MISSING FOR fac PROBLEM (ROCKET)')");
    miscr.tt = 0.0;
    return false;
  }
  call.entropy_column = combustor_end;
  call.last_chamber_point = 2;
  call.throat_column = 3;
  if (rockt.iopt == 2) rockt.acat = first_contraction_ratio;
  // The contraction ratio is the first subsonic ratio: the point at the combustor end.
  const int n = clamped(rockt.nsub, max_subsonic_ratios - 1);
  for (int k = n; k >= 1; --k) rockt.subar(k + 1) = rockt.subar(k);
  rockt.nsub = n + 1;
  rockt.subar(1) = rockt.acat;
  return true;
}

void combustor_start(RocketCall& call) {
  call.combustor_passes = 1;
  call.combustor_converged = 0;
}

Next combustor_chamber_column(RocketCall& call) {
  call.pinj_assigned = prtout.ppp(injector) * pascal_per_bar;
  if (indx.npt != injector) {
    // The infinite-area point: the throat and the expansion start from its entropy.
    call.pinf = prtout.ppp(combustor_end);
    freeze_here(call);
    return Next::throat_setup;
  }
  call.pinj_computed = call.pinj_assigned;
  transport_hook();
  freeze_here(call);
  Real pinf = 0.0;
  if (!first_estimate(call, pinf)) {
    miscr.tt = 0.0;
    return Next::case_done;
  }
  miscr.pp = pinf / pascal_per_bar;
  rockt.app(injector) = miscr.pp / prtout.ppp(injector);
  // The infinite-area point, with the chamber's point type, from the injector's composition.
  misci.isv = injector;
  indx.npt = combustor_end;
  seten();
  call.point = 2;
  run_outcome.station = {StationKind::infinite_area, 0, 0.0};
  return Next::compute;
}

bool combustor_pending(const RocketCall& call) { return rockt.fac && !call.combustor_converged; }

Next combustor_balance(RocketCall& call) {
  const Real p4 = prtout.ppp(contraction_point) * pascal_per_bar;
  if (rockt.iopt == 2) {
    // The contraction ratio the throat's mass flux gives for the assigned one.
    call.acat_before = rockt.acat;
    const Real d = rockt.awt * miscr.rr * rockt.ma;
    if (d != 0.0) rockt.acat = pascal_per_bar / d;
    call.ratio_ac_before = call.ratio_ac;
    call.ratio_ac = ratio_of_contraction(rockt.acat);
  }
  const Real v = prtout.vlm(contraction_point);
  call.pinj_computed = (v != 0.0 ? call.usq * volume_unit / v : 0.0) + p4;
  const Real test = (call.pinj_computed - call.pinj_assigned) / call.pinj_assigned;
  rockt.area = 0;
  call.area_iterations = 0;
  if (rockt.debugf) {
    report("(' ITER',3X,'TEST',3X,'ASSIGNED PINJ',1X,'CALC PINJ',5X,'PC',7X,'P AT ACAT',3X,'PREV ACAT',2X,'ACAT')");
    report("(I3,F10.6,1X,4F12.2,2F9.5)", {call.combustor_passes, test, call.pinj_assigned, call.pinj_computed,
                                           call.pinf * pascal_per_bar, p4, call.acat_before, rockt.acat});
  }
  if (std::fabs(test) < combustor_tolerance) return combustor_converged(call);

  if (call.combustor_passes >= combustor_pass_limit) {
    report_failure(OutcomeKind::iteration_limit,
                   "(/' WARNING!!  THE COMBUSTOR ITERATION DID NOT CONVERGE IN',I3,' PASSES FOR Pinj =',F10.4,' BAR.'/"
                   "' THE CHAMBER PRESSURE IS SKIPPED (ROCKET)')",
                   {combustor_pass_limit, prtout.ppp(injector)});
    return Next::pressure_done;
  }
  // A new Pinf, from the injector pressure found against the assigned one.
  if (rockt.iopt == 1) {
    call.ratio_ac = call.pinj_assigned / call.pinj_computed;
    miscr.pp = call.pinf * call.ratio_ac;
  } else {
    Real p = call.pinf;
    for (int pass = 1; pass <= 2; ++pass) {
      const Real q = pass == 1 ? call.pinj_computed / call.pinj_assigned : 1.0;
      const Real ratio = call.ratio_ac != 0.0 ? call.ratio_ac_before / call.ratio_ac : 1.0;
      call.ratio_ac_before = call.ratio_ac;
      miscr.pp = p / (ratio * q);
      p = miscr.pp;
      rockt.acat = rockt.acat / (ratio * q);
      rockt.subar(1) = rockt.acat;
      call.ratio_ac = ratio_of_contraction(rockt.acat);
      if (rockt.debugf)
        report("(' NEW PC = ',F10.2,2X,'NEW ACAT = ',F9.6,2X,'PJRAT =',F10.7,' PRACAT =',F10.7)",
               {miscr.pp * pascal_per_bar, rockt.acat, 1.0, ratio});
    }
  }
  call.combustor_passes += 1;
  call.point = 2;
  indx.npt = combustor_end;
  call.isub = 1;
  // The infinite-area point again, with the injector's point type: at an assigned chamber
  // temperature an enthalpy point would take the reactants' enthalpy, not the injector's.
  miscl.hp = inpt.t(1) == 0.0;
  miscl.tp = !miscl.hp;
  miscl.sp = 0;
  if (miscl.tp) miscr.tt = prtout.ttt(injector);
  misci.isv = 0;  // the composition saved at the throat set-up: the last column 2
  seten();
  run_outcome.station = {StationKind::infinite_area, 0, 0.0};
  return Next::compute;
}

bool pressure_ratio_allowed(Real ratio) {
  if (!rockt.fac) return true;
  const Real least = prtout.ppp(combustor_end) != 0.0 ? prtout.ppp(injector) / prtout.ppp(combustor_end) : 0.0;
  if (ratio >= least) return true;
  report_omitted_point("(/' WARNING!!  ASSIGNED pip =',F10.5,' IS NOT PERMITTED'/' TO BE LESS THAN  Pinj/Pc =',F9.5,'. "
                       "POINT OMITTED (ROCKET)')",
                       {ratio, least});
  return false;
}

bool subsonic_ratio_allowed(const RocketCall& call, Real eps) {
  if (!rockt.fac || call.isub < 2 || eps < rockt.aeat(combustor_end)) return true;
  report_omitted_point("(/' WARNING!!  ASSIGNED subae/at =',F10.5,' IS NOT PERMITTED TO BE GREATER'/' THAN ac/at =',"
                       "F9.5,'.  POINT OMITTED (ROCKET)')",
                       {eps, rockt.aeat(combustor_end)});
  return false;
}

}  // namespace vorel::rocket_sequence
