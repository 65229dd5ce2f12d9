// Chapman-Jouguet detonations: for every mixture ratio, unburned temperature and unburned
// pressure, the burned gas in equilibrium that satisfies the mass, momentum and energy
// balances while it leaves the front at its own sound speed. An assigned-enthalpy guess,
// three passes of the ideal-gas relations, then a Newton iteration on ln(P/P1) and
// ln(T/T1), each trial an equilibrium at assigned temperature and pressure. Columns fill
// across the (temperature, pressure) combinations of a ratio, eight to a page, which
// report/detonation_report.cpp writes.
#include "problems/deton.h"

#include <cmath>

#include "equilibrium/eqlbrm.h"
#include "equilibrium/newof.h"
#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "report/detonation_report.h"
#include "report/out.h"
#include "species/hcalc.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/single_precision.h"
#include "state/workspace.h"
#include "transport/tranp.h"

namespace vorel {

namespace {

// The first guess: the burned gas at 15 times the unburned pressure, its enthalpy raised
// by 0.75 * 15 * T1/M1 (the kinetic energy of a wave of that strength), from 3800 K.
constexpr double guess_ratio = 15.0;
constexpr double guess_energy = 0.75;
constexpr double guess_temperature = 3800.0;
constexpr int ideal_gas_passes = 3;
// The Newton iteration gives up at its eighth pass: a converged answer needs at most
// seven corrections.
constexpr int max_passes = 8;

// The working values of one call: the unburned gas of the page's columns, and whether a
// page has been written (the next one follows after empty lines).
struct DetonationCall {
  Unburned column[max_points + 1] = {};
  bool page_written = false;
};

// Writes the page of columns 1..indx.npt; once a page is written, the next follows after
// empty lines.
void write_page(DetonationCall& call) {
  if (write_detonation_page(call.column, call.page_written)) call.page_written = true;
}

enum class Outcome { converged, dropped, stopped };

// The Newton iteration of column npt from the ideal-gas estimate p = P/P1, tau = T/T1.
// Converged: rho/rho1 and the detonation velocity u1 are returned. Dropped: eight
// passes without convergence (column given up, miscr.tt = 0). Stopped: an equilibrium
// failed (its column dropped by eqlbrm).
Outcome iterate(const Unburned& u, double h1, double p, double tau, double& alpha, double& u1) {
  const double m1 = u.m1;
  for (int n = 1; n <= max_passes; ++n) {
    miscr.pp = u.p1 * p;
    eqlbrm();
    if (miscr.tt == 0.0 || indx.npt <= 0) return Outcome::stopped;
    const int k = indx.npt;
    const double gamma = prtout.gammas(k), cp = prtout.cpr(k), m2 = prtout.wm(k), h2 = prtout.hsum(k);
    const double dlvpt = prtout.dlvpt(k), dlvtp = prtout.dlvtp(k), t2 = miscr.tt;
    const double mu = m2 / m1;
    alpha = mu * p / tau;
    const double a2p1 = alpha * alpha + 1.0, a2m1 = alpha * alpha - 1.0;
    const double c11 = -dlvtp * (gamma / 2.0) * a2p1 - m2 * cp;
    const double c12 = gamma * alpha * dlvpt + 1.0 / p;
    const double c21 = (a2m1 - dlvpt * a2p1) * (gamma / 2.0) + dlvtp - 1.0;
    const double r1 = (alpha - 1.0) * gamma + (1.0 / p - 1.0);  // momentum, burned gas sonic
    const double r2 = (h2 - h1) * m2 / t2 - a2m1 * (gamma / 2.0);  // energy
    const double gad = gamma * alpha * dlvtp;
    const double det = c12 * c11 - gad * c21;
    double dlp = (c11 * r1 - gad * r2) / det;
    double dlt = (c12 * r2 - c21 * r1) / det;
    if (!std::isfinite(dlp) || !std::isfinite(dlt)) break;  // a singular system: no solution from here

    const double w = std::fmax(std::fabs(dlp), std::fabs(dlt));
    if (w > detonation_step_limit) {
      const double f = detonation_step_limit / w;
      dlp *= f;
      dlt *= f;
    }
    p *= std::exp(dlp);
    tau *= std::exp(dlt);
    miscr.tt = u.t1 * tau;
    const double a2 = std::sqrt(gamma * miscr.rr * miscr.tt / m2);
    u1 = alpha * a2;
    if (miscl.detdbg) {
      report("(/' ITER =',I2,5X,'P/P1 =',E15.8/7X,'T/T1 =',E15.8,5X,'RHO/RHO1 =',E15.8/7X,'DEL LN P/P1 =',E15.8,5X,"
             "'DEL LN T/T1 =',E15.8)",
             {n, p, tau, alpha, dlp, dlt});
    }
    if (n < max_passes && !(w > conservation_tolerance)) return Outcome::converged;
  }
  report_dropped_point(OutcomeKind::iteration_limit, "(/' CONSERVATION EQNS NOT SATISFIED IN 8 ITERATIONS (DETON)')");
  indx.npt -= 1;
  miscr.tt = 0.0;
  return Outcome::dropped;
}

// How the column of one unburned state ended.
enum class ColumnEnd {
  solved,       // converged: rho/rho1, the Mach number and the transport values are set
  dropped,      // the guess or the Newton iteration failed: the column is given up
  stopped,      // an equilibrium of the iteration failed: the ratio's points end here
  no_unburned   // the unburned gas has no enthalpy (hcalc failed): the problem ends
};

// The detonation of column k from the unburned state u.p1, u.t1 at the current ratio;
// fills in the rest of u.
ColumnEnd detonation_column(Unburned& u, int k) {
  miscr.tt = u.t1;
  miscr.pp = u.p1;
  hcalc();
  if (miscr.tt == 0.0 || beyond_reactant_data()) return ColumnEnd::no_unburned;
  if (miscl.detdbg) out1();

  const double h1 = miscr.hsub0;  // h/R of the unburned gas
  const double cp1 = inpt.cpmix;  // cp/R
  u.m1 = inpt.wmix;
  u.h1 = miscr.r * h1;
  u.gamma1 = cp1 != 0.0 ? cp1 / (cp1 - 1.0 / u.m1) : 0.0;

  miscr.hsub0 = h1 + guess_energy * guess_ratio * u.t1 / u.m1;
  miscl.hp = 1;
  miscl.tp = 0;
  miscr.tt = guess_temperature;
  miscr.pp = guess_ratio * u.p1;
  eqlbrm();
  miscr.hsub0 = h1;
  miscl.hp = 0;
  if (miscr.tt == 0.0) {
    // The guess failed: the point is skipped, its column given up for the next one.
    indx.npt = k - 1;
    return ColumnEnd::dropped;
  }
  // Three passes of the ideal-gas CJ relations from the guess.
  const double gamma = prtout.gammas(k);
  double tau = miscr.tt / u.t1;
  const double mu = prtout.wm(k) / u.m1;
  const double c = prtout.cpr(k) * u.m1;
  const double tau0 = tau - guess_energy * guess_ratio / c;
  if (miscl.detdbg) report("(/' T EST.=',F8.2/11X,'P/P1',17X,'T/T1')", {miscr.tt});
  double p = 0.0;
  for (int pass = 1; pass <= ideal_gas_passes; ++pass) {
    const double mt = mu / tau;
    // Past the ideal-gas relations' reach the root is taken at its limit.
    const double root = std::fmax(0.0, 1.0 - 4.0 * gamma * mt / ((gamma + 1.0) * (gamma + 1.0)));
    p = (1.0 + std::sqrt(root)) * (gamma + 1.0) / (2.0 * gamma * mt);
    const double alpha = mt * p;
    tau = p * 0.5 * gamma * (alpha * alpha - 1.0) / (c * alpha) + tau0;
    if (miscl.detdbg) report("(I5,2E20.8)", {pass, p, tau});
  }
  miscl.tp = 1;
  miscr.tt = u.t1 * tau;

  double alpha = p * mu / tau, u1 = 0.0;
  const Outcome outcome = iterate(u, h1, p, tau, alpha, u1);
  if (outcome == Outcome::stopped) return ColumnEnd::stopped;
  if (outcome == Outcome::dropped) return ColumnEnd::dropped;
  u.rho_ratio = alpha;
  if (u.gamma1 == 0.0) {
    rockt.vmoc(k) = 0.0;
  } else {
    rockt.vmoc(k) = u1 / std::sqrt(u.gamma1 * miscr.rr * u.t1 / u.m1);
  }
  if (miscl.trnspt) tranp();
  return ColumnEnd::solved;
}

// After a column: the page is written when its temperature's last pressure is done or
// it is full; otherwise the next column starts from this one's composition.
void next_column(DetonationCall& call, bool last_pressure, bool last_temperature) {
  if (last_pressure && (last_temperature || miscr.tt == 0.0)) {
    write_page(call);
    if (!last_temperature) indx.npt = 1;  // the next temperature starts a page (newof starts each ratio's)
  } else if (indx.npt == max_points) {
    write_page(call);
    indx.npt = 1;
  } else if (indx.npt <= 0) {
    indx.npt = 1;  // the page's first column was given up: it starts again
  } else {
    misci.isv = indx.npt == 1 ? -1 : indx.npt;
    indx.npt += 1;
    seten();
  }
}

}  // namespace

void deton() {
  miscl.eql = 1;
  if (inpt.t(1) == 0.0) {
    indx.nt = 1;
    inpt.t(1) = reactn.rtemp(1);
  }
  const int nof = clamped(indx.nof, max_ratios);
  const int nt = clamped(indx.nt, max_temperatures);
  const int np = clamped(indx.np, max_pressures);
  DetonationCall call;
  run_outcome.station = {StationKind::detonation, 0, 0.0};

  for (int iof = 1; iof <= nof; ++iof) {
    miscr.oxfl = inpt.oxf(iof);
    newof();
    bool ratio_stopped = false;
    for (int it = 1; it <= nt && !ratio_stopped; ++it) {
      indx.it = it;
      for (int ip = 1; ip <= np && !ratio_stopped; ++ip) {
        indx.ip = ip;
        const int k = clamped(indx.npt, 1, max_points);
        indx.npt = k;
        Unburned& u = call.column[k];
        u.t1 = inpt.t(it);
        u.p1 = inpt.p(ip);
        const ColumnEnd end = detonation_column(u, k);
        if (end == ColumnEnd::no_unburned) {
          miscl.tp = 0;
          return;
        }
        if (end == ColumnEnd::stopped) {
          if (indx.npt <= 0) {
            miscl.tp = 0;
            return;
          }
          // The points so far are written; the ratio's other points are given up.
          write_page(call);
          ratio_stopped = true;
          continue;
        }
        next_column(call, ip == np, it == nt);
      }
    }
  }
  miscl.tp = 0;
}

void detonation_batch(const DetonationStates& states, BatchColumns& out, DetonationColumns& wave) {
  miscl.eql = 1;
  run_outcome.station = {StationKind::detonation, 0, 0.0};
  Unburned u{};
  BatchStart start;
  start.keep();
  BatchCursor cursor;
  bool carried = true;
  for (std::size_t i = 0; i < states.n; ++i) {
    if (!carried) start.restore();
    if (!cursor.begin(states.oxf, states.phi, i, out)) {
      carried = false;
      continue;
    }
    u = Unburned{};
    u.p1 = states.p1[i];
    u.t1 = states.t1 && !std::isnan(states.t1[i]) ? states.t1[i] : reactn.rtemp(1);
    ColumnEnd end = ColumnEnd::dropped;
    if (!(u.p1 > 0.0) || !(u.t1 > 0.0) || !std::isfinite(u.p1) || !std::isfinite(u.t1)) {
      run_outcome.begin_point(1, 1, 1, u.t1, u.p1, miscr.oxfl);
      report_failure(OutcomeKind::unsolvable_state,
                     "(/' NO DETONATION FROM P1=',1PE12.5,' BAR AND T1=',E12.5,' K (BATCH)')", {u.p1, u.t1});
      run_outcome.end_point(PointStatus::failed);
    } else {
      end = detonation_column(u, 1);
    }
    const bool solved = end == ColumnEnd::solved;
    carried = solved;
    const double nan = std::nan("");
    const double sound = solved && prtout.wm(1) > 0.0 && prtout.gammas(1) > 0.0
                             ? std::sqrt(miscr.rr * prtout.gammas(1) * prtout.ttt(1) / prtout.wm(1))
                             : nan;
    if (wave.p_p1) wave.p_p1[i] = solved ? prtout.ppp(1) / u.p1 : nan;
    if (wave.t_t1) wave.t_t1[i] = solved ? prtout.ttt(1) / u.t1 : nan;
    if (wave.mach) wave.mach[i] = solved ? rockt.vmoc(1) : nan;
    // The wave's speed: the burned gas leaves at its sound speed, rho/rho1 times slower.
    if (wave.velocity) wave.velocity[i] = solved ? sound * u.rho_ratio : nan;
    cursor.end(out, i, solved);
  }
  indx.npt = 1;
  miscl.tp = 0;
}

}  // namespace vorel
