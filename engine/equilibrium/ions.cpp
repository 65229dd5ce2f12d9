// Charged species. The electron is the last element "E" (its coefficient in a species is
// the charge count, its total zero, so its balance is the charge balance): charged gases
// are kept while they matter, the electron element drops out when none does, and at
// convergence the charge balance is solved on its own.
#include <cmath>

#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

namespace {

constexpr double exp_floor = -87.0;  // below this ln n_j counts as zero moles
constexpr int max_balance_passes = 80;

}  // namespace

bool last_is_electron() {
  return indx.nlm >= 1 && indx.nlm <= max_elements && cdata.elmt(indx.nlm) == "E";
}


// Charged gases below the ordinary cutoff stay while above the wider ion cutoff.
void admit_charged_species() {
  if (!last_is_electron()) return;
  const int k = point();
  const int e = indx.nlm;
  for (int j = 1; j <= indx.ng; ++j) {
    if (miscr.a(e, j) == 0.0 || comp.en(j, k) != 0.0) continue;
    if (comp.enln(j) - comp.ennl + st.ion_cutoff > 0.0) {
      comp.en(j, k) = std::exp(comp.enln(j));
      prtout.totn(k) = prtout.totn(k) + comp.en(j, k);
    }
  }
}

// With no charged species left, the electron element leaves the system and its potential
// is carried on; true when it did (another pass follows).
bool drop_unneeded_electron() {
  if (!last_is_electron() || indx.nlm <= 1) return false;
  const int k = point();
  const int e = indx.nlm;
  for (int j = 1; j <= indx.ngc; ++j)
    if (miscr.a(e, j) != 0.0 && comp.en(j, k) > 0.0) return false;
  st.electron_potential = miscr.x(e);
  st.first_eliminated = e;
  indx.nlm = e - 1;
  return true;
}

// The charge balance at convergence, by Newton steps on the electron potential alone.
Next charge_balance() {
  const int k = point();
  const int e0 = st.entry_elements;
  if (e0 < 1 || e0 > max_elements || !(cdata.elmt(e0) == "E")) return Next::converged;
  int es = indx.nlm;
  if (st.electron_potential != 0.0) {
    es = indx.nlm + 1;
    miscr.x(es) = st.electron_potential;
  }
  for (int iter = 1;; ++iter) {
    double s1 = 0.0, s2 = 0.0;
    st.electron_potential = miscr.x(es);
    for (int j = 1; j <= indx.ng; ++j) {
      const double q = miscr.a(e0, j);
      if (q == 0.0) continue;
      comp.en(j, k) = 0.0;
      const double t = comp.enln(j) > exp_floor ? std::exp(comp.enln(j)) : 0.0;
      if (comp.enln(j) - comp.ennl + st.cutoff > 0.0 && last_is_electron()) {
        comp.en(j, k) = t;
        st.electron_potential = 0.0;
      }
      s1 = s1 + q * t;
      s2 = s2 + q * q * t;
    }
    if (s2 == 0.0) return Next::converged;
    const double dpi = -s1 / s2;
    for (int j = 1; j <= indx.ng; ++j) {
      const double q = miscr.a(e0, j);
      if (q != 0.0) comp.enln(j) = comp.enln(j) + q * dpi;
    }
    if (debugging()) report("(/' ELECTRON BALANCE ITER NO. =',I4,'  DELTA PI =',E14.7)", {iter, dpi});
    if (std::abs(dpi) <= single_1e_4) break;
    miscr.x(es) = miscr.x(es) + dpi;
    if (iter + 1 > max_balance_passes) {
      report_failure(OutcomeKind::electron_balance, "(/' DID NOT CONVERGE ON ELECTRON BALANCE (EQLBRM)')");
      return Next::fail;
    }
  }
  if (last_is_electron() && st.electron_potential != 0.0) {
    // No charged species reached the size threshold: the electron element drops out.
    indx.nlm = indx.nlm - 1;
    st.components_changed = true;
    st.header_due = true;
  }
  return Next::converged;
}

}  // namespace vorel::equilibrium
