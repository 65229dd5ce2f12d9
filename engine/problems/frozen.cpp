// Frozen expansion: one point at the pressure miscr.pp with the composition of the
// freezing column rockt.nfz held fixed and that column's entropy. Only the temperature is
// unknown: a Newton iteration on ln T, then the point's properties in column indx.npt.
// Reads whether rocket has accepted column nfz (workspace.rocket.frozen_set).
#include "problems/frozen.h"

#include <cmath>

#include "equilibrium/cphs.h"
#include "io/report_sink.h"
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
  if (npt < 1 || npt > max_points || nfz < 1 || nfz > max_points || !workspace.rocket.frozen_set) {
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
    for (int i = 1; i <= npr; ++i) {
      const int j = indx.jcond(i);
      if (j < 1 || j > ngc) continue;
      therm.cpsum += comp.en(j, nfz) * therm.cp(j);
      prtout.ssum(npt) += comp.en(j, nfz) * therm.s(j);
    }
    if (miscl.convg) break;
    const Real delta = therm.cpsum != 0.0 ? (prtout.ssum(nfz) - prtout.ssum(npt)) / therm.cpsum : 0.0;
    tln += delta;
    if (std::fabs(delta) < frozen_tolerance) miscl.convg = 1;
    miscr.tt = std::exp(tln);
    miscr.tln = tln;
    if (pass == frozen_passes) {
      indx.npt = npt;
      report("(/' FROZEN DID NOT CONVERGE IN 8 ITERATIONS (FROZEN)')");
      fail(npt);
      return;
    }
  }

  indx.npt = npt;
  const Real t = miscr.tt;
  Real h = 0.0;
  for (int j = 1; j <= ngc; ++j) h += comp.en(j, nfz) * therm.h0(j);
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
    fail(npt);
    return;
  }
  for (int j = clamped(indx.ngp1, 1, max_species + 1); j <= ngc; ++j) {
    if (comp.en(j, nfz) == 0.0) continue;
    const int k = j - ng;
    if (k < 1 || k > max_condensed_entries) continue;
    if (t < therm.temp(1, k) - range_margin || t > therm.temp(2, k) + range_margin) {
      fail(npt);
      return;
    }
  }
}

}  // namespace vorel
