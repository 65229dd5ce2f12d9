// Incident and reflected shock waves, in equilibrium and frozen: the unshocked gas from
// the reactants (species/hcalc), the Newton iteration in ln(P2/P1) and ln(T2/T1), and the
// passes over the points. The driver calls shck() for every case with miscl.shock.
//
// One shock takes the gas ahead (a) to the shocked gas (b): incident 1 -> 2, reflected
// from a closed end 2 -> 5. Each trial state of the iteration is an equilibrium at
// assigned T and P, or the frozen composition of the gas ahead (the reactants', or gas 2's
// when a frozen reflected shock follows an equilibrium incident one). The sections of the
// report are written by report/shock_report.cpp.
#include "problems/shck.h"

#include <cmath>

#include "equilibrium/cphs.h"
#include "equilibrium/eqlbrm.h"
#include "equilibrium/newof.h"
#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "report/shock_report.h"
#include "species/hcalc.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"
#include "transport/tranp.h"

namespace vorel {

namespace {

constexpr int max_iterations = 60;
// The range of temperatures the species data serve, extended: 0.8 tg(1) to 1.1 tg(4).
constexpr double low_extension = 0.8;
constexpr double high_extension = 1.1;

// A gas state as the shock equations need it.
struct Gas {
  double p = 0, t = 0, m = 0, h = 0;  // bar, K, molecular weight, h/R per kg
  double cp = 0, gamma = 0, vlm = 0, s = 0;
};

// The working values of one call: the input speeds, the gas states of every point and
// the results of the last pass (columns 1..8).
struct ShockCall {
  double input_u1[max_shock_points + 1] = {};
  double input_mach1[max_shock_points + 1] = {};
  int inputs = 0;                // points given (u1 or mach1)
  int input_of[max_points + 1] = {};  // which given point each column holds
  int limit = max_shock_points;  // columns still computed after a failure
  Gas gas1[max_points + 1];
  Gas gas2[max_points + 1];
  double v2[max_points + 1] = {};
  ShockJump result[max_points + 1];
};

enum class Shock { incident, reflected };
// The trial states of the iteration have the composition the shocked gas is shown with.
using Trial = ShockComposition;

constexpr std::string_view out_of_range_layout = "(/' TEMPERATURE=',E12.4,' IS OUT OF EXTENDED RANGE FOR POINT',I5,' (SHCK)')";

// The shocked gas of point k left the range: the point is dropped (failed) or the last
// one kept (stopped), and the run's outcome says so of it.
void out_of_range(double t, int k, PointStatus status) {
  report_point_verdict(status, OutcomeKind::temperature_range, out_of_range_layout, {t, k});
}

// Stores gas g in column k of prtout, as a frozen ideal gas.
void store_gas(const Gas& g, int k) {
  prtout.ppp(k) = g.p;
  prtout.ttt(k) = g.t;
  prtout.wm(k) = g.m;
  prtout.hsum(k) = g.h;
  prtout.cpr(k) = g.cp;
  prtout.gammas(k) = g.gamma;
  prtout.vlm(k) = g.vlm;
  prtout.ssum(k) = g.s;
  prtout.totn(k) = 1.0 / g.m;
  prtout.dlvpt(k) = -1.0;
  prtout.dlvtp(k) = 1.0;
}

// The unshocked gas of every point: its enthalpy from the reactants, its sound speed,
// and each point's speed and Mach number completed from each other. A point whose shock
// would be no faster than sound is dropped; later points move up. False when the gas is
// out of range (shck ends) or the reactants cannot be used as a gas.
bool unshocked_gas(ShockCall& call, bool frozen) {
  int c = 0;
  double p = 0.0, t = 0.0, cp = 0.0;
  Gas last;
  int evaluated = 0;  // the column hcalc last filled, 0 before the first
  for (int k = 1; k <= call.inputs && c < call.limit; ++k) {
    const double pk = inpt.p(k) != 0.0 || k == 1 ? inpt.p(k) : p;
    const double tk = inpt.t(k) != 0.0 || k == 1 ? inpt.t(k) : t;
    const int col = c + 1;
    if (evaluated == 0 || pk != p || tk != t) {
      if (tk < low_extension * therm.tg(1)) {
        // the unshocked gas itself: no shock of the case can be computed
        report_failure(OutcomeKind::temperature_range, out_of_range_layout, {tk, k});
        return false;
      }
      indx.npt = col;
      miscr.tt = tk;
      miscr.pp = pk;
      hcalc();
      if (miscr.tt == 0.0 || beyond_reactant_data()) return false;
      evaluated = col;
      if (inpt.cpmix != 0.0) cp = inpt.cpmix;
      last.p = pk;
      last.t = tk;
      last.m = inpt.wmix;
      last.h = miscr.hsub0;
      last.cp = cp;
      last.gamma = cp / (cp - 1.0 / last.m);
      last.vlm = miscr.rr * tk / (last.m * pk);
      last.s = prtout.ssum(col);
    }
    p = pk;
    t = tk;
    const Gas& g = last;  // the same gas as the point before when T and P repeat
    const double a1 = std::sqrt(miscr.rr * g.gamma * tk / g.m);
    shocks.a1 = a1;
    shocks.gamma1 = g.gamma;
    double u1 = call.input_u1[k], mach1 = call.input_mach1[k];
    if (u1 == 0.0) u1 = a1 * mach1;
    if (mach1 == 0.0) mach1 = u1 / a1;
    // A shock exists only faster than sound: a slower one has no state to iterate on.
    if (!(mach1 > 1.0)) {
      run_outcome.station = {StationKind::incident, k, u1, frozen};
      report_omitted_point("(/' WARNING!!  u1=',F8.1,' M/SEC IS NOT ABOVE THE SOUND SPEED',F8.1,' M/SEC OF THE INITIAL "
                           "GAS:'/' POINT',I3,' IS DROPPED (SHCK)')",
                           {u1, a1, k});
      continue;
    }
    c = col;
    call.input_of[c] = k;
    call.gas1[c] = g;
    shocks.u1(c) = u1;
    shocks.mach1(c) = mach1;
    store_gas(g, c);
  }
  // The reactants' moles per kilogram do not change with T and P: every column has them.
  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int col = 1; col <= c && evaluated != 0; ++col) {
    for (int n = 1; n <= nreac; ++n) {
      const int j = reactn.jray(n);
      if (j >= 1 && j <= max_species) comp.en(j, col) = comp.en(j, evaluated);
    }
  }
  shocks.nsk = c;
  indx.npt = c;
  return true;
}

enum class Outcome { stored, dropped, stopped };

// The shocked gas at the trial state miscr.tt, miscr.pp of point k: h/R per kilogram,
// cp/R per kilogram, molecular weight and the two derivatives of the volume.
struct TrialGas {
  double h = 0, cp = 0, m = 0, dlvpt = -1.0, dlvtp = 1.0;
};
enum class TrialEnd { ok, stopped, rejected };  // rejected: hcalc refused the state

// The first estimate of P_b/P_a and T_b/T_a (p, t): from the ideal-gas jump for an
// incident shock (in equilibrium, the temperature of the gas at that pressure with all
// the kinetic energy it loses), a fixed one for a reflected shock. False when the
// estimate's equilibrium fails (the point stops).
bool first_estimate(int k, const Gas& ahead, double ua, double mu, bool incident, Trial trial, double& p,
                    double& t) {
  if (incident) {
    const double g1 = ahead.gamma, m1 = shocks.mach1(k);
    p = (2.0 * g1 * m1 * m1 - g1 + 1.0) / (g1 + 1.0);
    t = (2.0 / (m1 * m1) + g1 - 1.0) * p / (g1 + 1.0);
    if (trial == Trial::equilibrium) {
      miscl.hp = 1;
      miscl.tp = 0;
      miscr.hsub0 = ahead.h + ua * ua / (2.0 * miscr.rr);
      miscr.pp = ahead.p * p;
      miscr.tt = ahead.t * t;
      eqlbrm();
      miscl.hp = 0;
      miscl.tp = 1;
      if (miscr.tt == 0.0) return false;
      t = miscr.tt / ahead.t;
    }
  } else {
    const double b = (3.0 + mu) / 2.0;
    p = b + std::sqrt(b * b - 2.0);
    t = 2.0;
  }
  return true;
}

// The shocked gas of the trial state, in column k of prtout: in equilibrium, with the
// reactants' composition (hcalc), or with gas 2's (cphs on comp.en of column k).
TrialEnd trial_gas(int k, double ma, Trial trial, TrialGas& g) {
  if (trial == Trial::equilibrium) {
    eqlbrm();
    if (miscr.tt == 0.0) return TrialEnd::stopped;
    g = {prtout.hsum(k), prtout.cpr(k), prtout.wm(k), prtout.dlvpt(k), prtout.dlvtp(k)};
    return TrialEnd::ok;
  }
  miscr.tln = std::log(miscr.tt);
  if (trial == Trial::frozen_reactants) {
    hcalc();
    if (miscr.tt == 0.0) return TrialEnd::rejected;
    g.h = miscr.hsub0;
    g.cp = inpt.cpmix;
  } else {
    // cphs gives every gas's Cp only outside an assigned-temperature iteration.
    const Flag tp = miscl.tp;
    miscl.tp = 0;
    cphs();
    miscl.tp = tp;
    const int ng = clamped(indx.ng, max_gases);
    double cpsum = 0.0, h = 0.0;
    for (int j = 1; j <= ng; ++j) {
      cpsum += therm.cp(j) * comp.en(j, k);
      h += therm.h0(j) * comp.en(j, k);
    }
    therm.cpsum = cpsum;
    g.cp = cpsum;
    g.h = miscr.tt * h;
  }
  g.m = ma;
  g.dlvpt = -1.0;
  g.dlvtp = 1.0;
  prtout.hsum(k) = g.h;
  prtout.cpr(k) = g.cp;
  prtout.wm(k) = g.m;
  prtout.dlvpt(k) = g.dlvpt;
  prtout.dlvtp(k) = g.dlvtp;
  return TrialEnd::ok;
}

// The Newton correction of (ln p, ln t) for the conservation equations at the trial
// state (ratio r = rho_a/rho_b): the 2x2 system, kept in miscr.g and miscr.x as the
// engine always has.
void newton_step(bool incident, const Gas& ahead, double ua, double mu, double p, double t, double r,
                 const TrialGas& g, double& dlp, double& dlt) {
  const double ta = ahead.t, ma = ahead.m, tb = miscr.tt;
  double a11, a12, a21, a22, b1, f;
  if (incident) {
    a11 = -r * mu * g.dlvpt - p;
    a12 = -r * mu * g.dlvtp;
    b1 = r * mu + p - 1.0 - mu;
    a21 = (g.dlvtp - 1.0) * tb / g.m - r * r * mu * ta * g.dlvpt / ma;
    a22 = -r * r * mu * ta * g.dlvtp / ma - tb * g.cp;
    f = 1.0 - r * r;
  } else {
    const double s = 1.0 / r, q = mu * s / ((s - 1.0) * (s - 1.0));
    a11 = q * g.dlvpt - p;
    a12 = q * g.dlvtp;
    b1 = (p - 1.0) - q * (s - 1.0);
    a21 = (g.dlvtp - 1.0) * tb / g.m + q * ta * g.dlvpt / ma;
    a22 = q * ta * g.dlvtp / ma - tb * g.cp;
    f = (s + 1.0) / (s - 1.0);
  }
  const double b2 = (g.h - ahead.h) - ua * ua * f / (2.0 * miscr.rr);
  const double det = a11 * a22 - a21 * a12;
  dlp = (b1 * a22 - b2 * a12) / det;
  dlt = (b2 * a11 - a21 * b1) / det;
  miscr.g(1, 1) = a11, miscr.g(1, 2) = a12, miscr.g(1, 3) = b1;
  miscr.g(2, 1) = a21, miscr.g(2, 2) = a22, miscr.g(2, 3) = b2;
  miscr.x(1) = dlp, miscr.x(2) = dlt, miscr.x(3) = det;
  if (shocks.shkdbg) {
    report("(/' G(I,J)  ',3E15.8)", {a11, a12, b1});
    report("(/' G(I,J)  ',3E15.8)", {a21, a22, b2});
    report("(/' X       ',2E15.8)", {dlp, dlt});
    report("(/' HSUM HS UU U2 ',4E15.8)", {g.h, ahead.h, ua, ua * r});
  }
}

// The point's result from the state of the last trial: the ratios and speeds, then the
// range test, then (frozen) the state's columns of prtout.
Outcome store_result(ShockCall& call, int k, const Gas& ahead, double ua, bool incident, Trial trial, double p,
                     double t, double r) {
  const double pa = ahead.p, ta = ahead.t, ma = ahead.m;
  ShockJump& res = call.result[k];
  res.rho = 1.0 / r;
  res.p = p;
  res.t = t;
  res.m = prtout.wm(k) / ma;
  if (incident) {
    res.ub = ua * r;       // the gas leaving the shock, in the shock's frame
    res.v = ua - res.ub;   // gas 2 in the laboratory
    call.v2[k] = res.v;
  } else {
    // The reflected shock moves into gas 2 (speed ua = V2 toward the end wall) and leaves
    // gas 5 at rest: in its own frame gas 2 enters at W and gas 5 leaves at U5, with
    // rho2 W = rho5 U5 (mass) and W = U5 + V2, so U5 = V2 r/(1 - r), its speed in the
    // laboratory, and W = V2/(1 - r) = U5 + V2, the speed of gas 2 relative to it.
    res.ub = ua * r / (1.0 - r);
    res.v = ua / (1.0 - r);
  }

  const double tb = ta * t;
  if (miscr.tt != 0.0 && trial == Trial::frozen_reactants && beyond_reactant_data()) {
    // no column for it: its values would come from an extrapolated fit
    indx.npt -= 1;
    miscr.tt = 0.0;
    return Outcome::dropped;
  }
  if (miscr.tt == 0.0 || tb < low_extension * therm.tg(1) || tb > high_extension * therm.tg(4)) {
    out_of_range(tb, k, PointStatus::stopped);
    miscr.tt = 0.0;
    return Outcome::stopped;
  }
  if (trial != Trial::equilibrium) {
    const double pb = pa * p;
    prtout.ppp(k) = pb;
    prtout.ttt(k) = tb;
    prtout.vlm(k) = tb * miscr.rr / (ma * pb);
    prtout.gammas(k) = prtout.cpr(k) / (prtout.cpr(k) - 1.0 / ma);
    if (trial == Trial::frozen_gas2) {
      double s = 0.0;
      const int ng = clamped(indx.ng, max_gases);
      for (int j = 1; j <= ng; ++j) {
        const double en = comp.en(j, k);
        if (en > 0.0) s += en * (therm.s(j) - std::log(en * ma * pb));
      }
      prtout.ssum(k) = s;
    } else {
      prtout.totn(k) = 1.0 / ma;
    }
  }
  return Outcome::stored;
}

// One shock at point k from gas `ahead` at speed ua: the estimate, the iteration and the
// stored result. Stored: the point is done (also after 60 iterations, with the warning).
// Dropped: the temperature ratio left the range (point removed). Stopped: a trial state
// failed or the result is out of range (the point stays as the last column).
Outcome one_point(ShockCall& call, int k, const Gas& ahead, double ua, Shock shock, Trial trial) {
  const bool incident = shock == Shock::incident;
  const double pa = ahead.p, ta = ahead.t, ma = ahead.m;
  const double mu = ma * ua * ua / (miscr.rr * ta);
  const double t_max = shock_temperature_margin * therm.tg(4) / ta;

  double p, t;
  if (!first_estimate(k, ahead, ua, mu, incident, trial, p, t)) return Outcome::stopped;
  if (t > t_max) t = t_max;

  double lnp = std::log(p), lnt = std::log(t);
  double r = 1.0, rho_previous = 0.0;
  const int db = incident ? 2 : 5, da = incident ? 1 : 2;
  for (int n = 1;; ++n) {
    if (shocks.shkdbg) {
      report("(/' ITR NO.=',I3,3X,'P',I1,'/P',I1,' =',F9.4,3X,'T',I1,'/T',I1,' =',F9.4,'   RHO2/RHO1 =',F9.6)",
             {n, db, da, p, db, da, t, rho_previous});
    }
    miscr.tt = ta * t;
    miscr.pp = pa * p;
    TrialGas g;
    const TrialEnd end = trial_gas(k, ma, trial, g);
    if (end == TrialEnd::stopped) return Outcome::stopped;
    if (end == TrialEnd::rejected) break;  // rejected by the range test of the result
    r = (ma * t) / (g.m * p);
    double dlp, dlt;
    newton_step(incident, ahead, ua, mu, p, t, r, g, dlp, dlt);
    rho_previous = 1.0 / r;

    const double m = std::fmax(std::fabs(dlp), std::fabs(dlt));
    if (m < conservation_tolerance) break;
    if (!std::isfinite(m)) {
      // A singular system: no shocked state can be reached from here.
      out_of_range(ta * t, k, PointStatus::failed);
      indx.npt -= 1;
      miscr.tt = 0.0;
      return Outcome::dropped;
    }
    // The step allowed narrows as the iteration goes on: a factor 1.5, 1.25, 1.1, 1.05.
    const double limit = n < 5 ? ln_1_5 : (n < 13 ? ln_1_25 : (n < 21 ? ln_1_1 : ln_1_05));
    if (m / limit > 1.0) {
      dlp /= m / limit;
      dlt /= m / limit;
    }
    lnp += dlp;
    lnt += dlt;
    p = std::exp(lnp);
    t = std::exp(lnt);
    if (shocks.shkdbg) report("(/' MAX.COR.=',E13.6,' X(1)=',E13.6,' X(2)=',E13.6)", {m, dlp, dlt});
    if (n == 1 && !(t < t_max)) {
      out_of_range(ta * t, k, PointStatus::failed);
      indx.npt -= 1;
      miscr.tt = 0.0;
      return Outcome::dropped;
    }
    if (n == max_iterations) {
      report_point_verdict(
          PointStatus::unreliable, OutcomeKind::no_convergence,
          "(/6X,' WARNING!!  NO CONVERGENCE FOR u1=',F8.1/'  ANSWERS NOT RELIABLE, SOLUTION MAY NOT EXIST (SHCK)')",
          {shocks.u1(k)});
      // The last trial state is the answer: its ratios, not the corrected ones.
      p = std::exp(lnp - dlp);
      t = std::exp(lnt - dlt);
      break;
    }
  }
  return store_result(call, k, ahead, ua, incident, trial, p, t, r);
}

// One pass over the points: every shock, then the report. False when no point remains
// (shck returns).
bool run_pass(ShockCall& call, Shock shock, Trial trial) {
  const bool eq = trial == Trial::equilibrium;
  miscl.eql = eq ? 1 : 0;
  const int nsk = clamped(shocks.nsk, max_points);
  for (int k = 1; k <= nsk; ++k) {
    indx.npt = k;
    const Gas& ahead = shock == Shock::incident ? call.gas1[k] : call.gas2[k];
    const double ua = shock == Shock::incident ? shocks.u1(k) : call.v2[k];
    run_outcome.station = {shock == Shock::incident ? StationKind::incident : StationKind::reflected,
                           call.input_of[k], shocks.u1(k), !eq};
    // A frozen state is no eqlbrm point: the run's outcome records it here.
    if (!eq) run_outcome.begin_point(indx.ip, indx.it, k, ahead.t, ahead.p, miscr.oxfl);
    const Outcome outcome = one_point(call, k, ahead, ua, shock, trial);
    if (!eq) {
      run_outcome.end_point(outcome == Outcome::stored    ? PointStatus::converged
                            : outcome == Outcome::dropped ? PointStatus::failed
                                                          : PointStatus::stopped);
    }
    if (outcome != Outcome::stored) {
      if (indx.npt <= 0) return false;
      // The later points of the case are given up.
      shocks.nsk = indx.npt;
      call.limit = indx.npt;
      if (miscl.trnspt) tranp();
      break;
    }
    if (miscl.trnspt) tranp();
    if (k < nsk) {
      misci.isv = k == 1 ? -1 : k;
      indx.npt = k + 1;
      if (eq) seten();
    } else {
      misci.isv = 0;
    }
  }
  if (indx.npt > shocks.nsk) indx.npt = shocks.nsk;
  write_shocked_gas(call.result, shock == Shock::incident, trial);
  indx.iplt = indx.iplt + indx.npt < max_plot_rows ? indx.iplt + indx.npt : max_plot_rows;
  return true;
}

// Gas 2 of every point, the gas ahead of the reflected shock.
void keep_gas2(ShockCall& call) {
  const int npt = clamped(indx.npt, max_points);
  for (int k = 1; k <= npt; ++k) {
    Gas& g = call.gas2[k];
    g.p = prtout.ppp(k);
    g.t = prtout.ttt(k);
    g.m = prtout.wm(k);
    g.h = prtout.hsum(k);
    g.gamma = prtout.gammas(k);
  }
}

// The reflected passes after an incident one: frozen first, then equilibrium, both from
// the same gas 2. False when shck is to return.
bool reflected_passes(ShockCall& call, bool incident_eq) {
  keep_gas2(call);
  const int nsk = shocks.nsk;
  if (shocks.reflfz) {
    const bool left = run_pass(call, Shock::reflected, incident_eq ? Trial::frozen_gas2 : Trial::frozen_reactants);
    if (!left && !shocks.refleq) return false;
  }
  if (shocks.refleq) {
    if (shocks.reflfz) {
      // The equilibrium reflected shock needs only gas 2: the points the frozen one lost
      // are computed all the same.
      shocks.nsk = nsk;
      // Gas 2 back in its columns: the starting point of the equilibrium reflected shock.
      for (int k = 1; k <= clamped(shocks.nsk, max_points); ++k) {
        const Gas& g = call.gas2[k];
        prtout.wm(k) = g.m, prtout.ppp(k) = g.p, prtout.ttt(k) = g.t, prtout.hsum(k) = g.h;
        prtout.gammas(k) = g.gamma;
      }
    }
    if (!run_pass(call, Shock::reflected, Trial::equilibrium)) return false;
  }
  return true;
}

// An incident pass (with its reflected passes): false when shck is to return.
bool incident_pass(ShockCall& call, bool eq) {
  if (!unshocked_gas(call, !eq)) return false;
  if (shocks.nsk == 0) return true;  // no point is faster than sound at this ratio
  miscl.eql = eq ? 1 : 0;
  indx.npt = shocks.nsk;
  write_initial_gas(eq);
  indx.npt = 1;
  if (!run_pass(call, Shock::incident, eq ? Trial::equilibrium : Trial::frozen_reactants)) return false;
  if (shocks.refleq || shocks.reflfz) return reflected_passes(call, eq);
  return true;
}

}  // namespace

void shck() {
  if (miscr.trace == 0.0) miscr.trace = shock_trace;
  miscl.tp = 1;
  inpt.cpmix = 0.0;
  if (!miscl.short_bn) write_shock_kinds();
  const Flag incdeq = shocks.incdeq;
  if (inpt.t(1) == 0.0) inpt.t(1) = reactn.rtemp(1);

  ShockCall call;
  if (shocks.nsk > max_shock_points) {
    report("(/' WARNING!!  ONLY ',I2,' u1 OR mach1 VALUES ALLOWED (SHCK)')", {max_shock_points});
    shocks.nsk = max_shock_points;
  }
  const int nsk = clamped(shocks.nsk, max_shock_points);
  for (int k = 1; k <= nsk && (shocks.u1(k) != 0.0 || shocks.mach1(k) != 0.0); ++k) {
    call.input_u1[k] = shocks.u1(k);
    call.input_mach1[k] = shocks.mach1(k);
    call.inputs = k;
  }
  if (!miscl.short_bn) write_shock_speeds(call.input_u1, call.input_mach1, call.inputs);

  const int nof = clamped(indx.nof, max_ratios);
  bool ended = false;
  for (int iof = 1; iof <= nof && !ended; ++iof) {
    miscr.oxfl = inpt.oxf(iof);
    newof();
    for (int k = 1; k <= max_shock_points; ++k) {
      shocks.u1(k) = call.input_u1[k];
      shocks.mach1(k) = call.input_mach1[k];
    }
    shocks.incdeq = incdeq;
    // Equilibrium when asked, else frozen; a frozen pass follows an equilibrium one
    // when both are asked.
    if (!incident_pass(call, shocks.incdeq != 0)) ended = true;
    if (!ended && shocks.incdeq && shocks.incdfz) {
      shocks.incdeq = 0;
      if (!incident_pass(call, false)) ended = true;
    }
  }

  miscl.tp = 0;
  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int i = 1; i <= nreac; ++i) reactn.rtemp(i) = inpt.t(1);
}

}  // namespace vorel
