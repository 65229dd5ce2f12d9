// Frozen expansion: one point at the pressure miscr.pp with the composition of the
// freezing column rockt.nfz held fixed and that column's entropy. Only the temperature is
// unknown: a Newton iteration on ln T, then the point's properties in column indx.npt.
// Reads whether rocket has accepted column nfz (workspace.frozen).
#include "problems/frozen.h"

#include <cmath>

#include "equilibrium/cphs.h"
#include "io/format.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr int frozen_passes = 8;  // at most seven corrections and the final property pass
constexpr double range_margin = 50.0;  // K beyond a condensed species' temperature range

// The column is dropped: the caller sees miscr.tt = 0 and indx.npt one lower.
void fail(int npt) {
  indx.npt = npt - 1;
  miscr.tt = 0.0;
}

// Entries a and b (species numbers) are one phase of one substance: the same name and
// neighbouring places in its list of entries.
bool same_phase(int a, int b) {
  const int ka = a - indx.ng, kb = b - indx.ng;
  if (ka < 1 || kb < 1 || ka > max_condensed_entries || kb > max_condensed_entries) return false;
  const int upper = ka > kb ? ka : kb;
  if (indx.ifz(upper) <= 1 || std::abs(ka - kb) != 1) return false;
  return cdata.prod(a) == cdata.prod(b);
}

// The entries that continue condensed species j's data without a change of phase: the
// first and the last of its run of same-phase neighbours.
void phase_entries(int j, int& first, int& last) {
  first = last = j;
  while (first - 1 > indx.ng && same_phase(first - 1, first)) --first;
  while (last + 1 <= indx.ngc && same_phase(last, last + 1)) ++last;
}

// The entry of j's phase whose data hold at t: the one whose range contains t, else the
// nearest end of the phase's data. A frozen phase keeps its moles in entry j.
int data_entry(int j, Real t) {
  int first = j, last = j;
  phase_entries(j, first, last);
  for (int e = first; e <= last; ++e)
    if (t <= therm.temp(2, e - indx.ng)) return e;
  return last;
}

// The column leaves the data of a frozen condensed phase by more than the margin.
void report_out_of_phase_range(int j, Real t, Real lo, Real hi) {
  const bool below = t < lo - range_margin;
  run_outcome.note(OutcomeKind::temperature_range,
                   io::format("(' T =',F9.2,' K IS MORE THAN 50 K ',A,' THE TEMPERATURE RANGE (',F8.2,' TO',F9.2,"
                              "' K) OF ',A,' (FROZEN)')",
                              {t, below ? "BELOW" : "ABOVE", lo, hi, cdata.prod(j).trimmed()})
                       .front());
}

}  // namespace

void report_missing_frozen_set() {
  report("(/' FROZEN COMPOSITION OF POINT nfz =',I3,' IS NOT AVAILABLE: NO EQUILIBRIUM POINT HAS'/' SAVED IT. "
         "FROZEN POINT NOT COMPUTED (FROZEN)')",
         {rockt.nfz});
}

void frozen() {
  const int npt = indx.npt;
  const int nfz = rockt.nfz;
  miscl.convg = 0;
  if (npt < 1 || npt > max_points || nfz < 1 || nfz > max_points || !workspace.frozen.saved) {
    report_missing_frozen_set();
    fail(npt);
    return;
  }
  const int ngc = clamped(indx.ngc, max_species);
  const int ng = clamped(indx.ng, ngc);
  const int npr = clamped(indx.npr, max_in_solution);
  if (miscr.tt <= 0.0 || miscr.pp <= 0.0 || prtout.wm(nfz) <= 0.0) {
    fail(npt);
    return;
  }

  Real tln = std::log(miscr.tt);
  miscr.tln = tln;
  indx.npt = nfz;  // the species functions of the freezing column
  const Real ln_wm_p = std::log(prtout.wm(nfz) * miscr.pp);
  for (int j = 1; j <= ng; ++j)
    if (comp.en(j, nfz) != 0.0) comp.deln(j) = -(std::log(comp.en(j, nfz)) + ln_wm_p);

  for (int pass = 1; pass <= frozen_passes; ++pass) {
    prtout.ssum(npt) = 0.0;
    therm.cpsum = 0.0;
    cphs();
    for (int j = 1; j <= ng; ++j) {
      const Real n = comp.en(j, nfz);
      if (n == 0.0) continue;
      therm.cpsum += n * therm.cp(j);
      prtout.ssum(npt) += (therm.s(j) + comp.deln(j)) * n;
    }
    if (npr != 0) allcon();
    for (int i = 1; i <= npr; ++i) {
      const int j = indx.jcond(i);
      if (j < 1 || j > ngc) continue;
      const int e = data_entry(j, miscr.tt);
      therm.cpsum += comp.en(j, nfz) * therm.cp(e);
      prtout.ssum(npt) += comp.en(j, nfz) * therm.s(e);
    }
    if (miscl.convg) break;
    const Real delta = therm.cpsum != 0.0 ? (prtout.ssum(nfz) - prtout.ssum(npt)) / therm.cpsum : 0.0;
    tln += delta;
    if (std::fabs(delta) < frozen_tolerance) miscl.convg = 1;
    miscr.tt = std::exp(tln);
    miscr.tln = tln;
    if (pass == frozen_passes) {
      indx.npt = npt;
      report_failure(OutcomeKind::iteration_limit, "(/' FROZEN DID NOT CONVERGE IN 8 ITERATIONS (FROZEN)')");
      fail(npt);
      return;
    }
  }

  indx.npt = npt;
  const Real t = miscr.tt;
  Real h = 0.0;
  for (int j = 1; j <= ngc; ++j) {
    const Real n = comp.en(j, nfz);
    if (n != 0.0) h += n * therm.h0(j > ng ? data_entry(j, t) : j);
  }
  prtout.hsum(npt) = t * h;
  const Real m = prtout.wm(nfz);
  const Real cp = therm.cpsum;
  prtout.ttt(npt) = t;
  prtout.vlm(npt) = t * miscr.rr / (m * miscr.pp);
  prtout.wm(npt) = m;
  prtout.dlvpt(npt) = -1.0;
  prtout.dlvtp(npt) = 1.0;
  prtout.totn(npt) = prtout.totn(nfz);
  prtout.ppp(npt) = miscr.pp;
  prtout.cpr(npt) = cp;
  prtout.gammas(npt) = cp - 1.0 / m != 0.0 ? cp / (cp - 1.0 / m) : 0.0;
  // The column holds the composition it was computed with, as every column does.
  if (npt != nfz)
    for (int j = 1; j <= ngc; ++j) comp.en(j, npt) = comp.en(j, nfz);

  // The frozen mixture's data may not be extrapolated too far.
  if (t < frozen_low_fraction * therm.tg(1)) {
    run_outcome.note(OutcomeKind::temperature_range,
                     io::format("(' T =',F9.2,' K IS BELOW 80 PERCENT OF THE LOWEST TEMPERATURE OF THE DATA,',F8.2,"
                                "' K (FROZEN)')",
                                {t, therm.tg(1)})
                         .front());
    fail(npt);
    return;
  }
  // A phase whose data continue in a neighbouring entry is held to the whole of them.
  for (int j = clamped(indx.ngp1, 1, max_species + 1); j <= ngc; ++j) {
    if (comp.en(j, nfz) == 0.0) continue;
    if (j - ng < 1 || j - ng > max_condensed_entries) continue;
    int first = j, last = j;
    phase_entries(j, first, last);
    const Real lo = therm.temp(1, first - ng), hi = therm.temp(2, last - ng);
    if (t < lo - range_margin || t > hi + range_margin) {
      report_out_of_phase_range(j, t, lo, hi);
      fail(npt);
      return;
    }
  }
}

}  // namespace vorel
