// The transport species of a point and their data: which gases take part (at most 30),
// their mole fractions, the fitted pure and binary viscosities and conductivities of the
// case's library entries, kinetic-theory estimates for the rest (with Coulomb and
// ion-neutral collisions in an ionized gas), and the independent reactions among them.
#include "transport/tranin.h"

#include <cmath>

#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"
#include "transport/trans_records.h"

namespace vorel {

namespace {

TransportValues& tv = workspace.transport;

constexpr double electron_weight_limit = 1.0;  // a component lighter than this is the electron
constexpr double restore_log_limit = 25.328436;  // ln n - ln N above -25.33: an absent component counts
constexpr double taken_limit = 0.999999999;      // share of all moles at which the passes stop
constexpr double last_threshold = 1e-11;         // the passes stop once X reaches it (times 1/wm)
constexpr double absent_fraction = 1e-10;        // species eliminated from the reactions
constexpr double pivot_coefficient = 1e-5;       // coefficients that can serve as a pivot
constexpr double least_electron_fraction = 1e-12;
constexpr double charge_squared = 4.8032 * 4.8032;  // (10^-10 esu)^2
constexpr double least_lambda = 2.71828183;
constexpr double electron_ion_factor = 1.29;
constexpr double ion_ion_factor = 1.36;
constexpr double pair_factor = 5.656854;

bool taken(int j, int nm) {
  for (int i = 1; i <= nm; ++i)
    if (trnp.ind(i) == j) return true;
  return false;
}

// Equilibrium composition: the components, then the other gases by decreasing thresholds.
// False when the set holds no moles.
bool select_equilibrium_set() {
  const int npt = indx.npt;
  const Real wm = prtout.wm(npt);
  const int lsave = clamped(misci.lsave, max_elements);
  const int ng = clamped(indx.ng, max_species);
  int nm = 0;
  Real w = 0.0;
  tv.electron_moles = 0.0;
  for (int k = 1; k <= lsave; ++k) {
    const int j = trnp.jcm(k);
    if (j < 1 || j > max_species) return false;  // no component: no set to build on
    // An element entry standing in for a missing single-atom gas is no product: it has
    // no moles of its own (its column of comp.en is not kept).
    Real n = j <= indx.ngc ? comp.en(j, npt) : 0.0;
    if (n <= 0.0 && j <= indx.ngc && comp.enln(j) - comp.ennl + restore_log_limit > 0.0) {
      n = std::exp(comp.enln(j));
      comp.en(j, npt) = n;
    }
    if (therm.mw(j) < electron_weight_limit) tv.electron_moles = n;
    nm += 1;
    trnp.ind(nm) = j;
    trnp.xs(nm) = n;
    w += n;
  }
  if (wm > 0.0 && ng > 0) {
    Real x = 1.0 / (ng * wm);
    bool full = false;
    for (int pass = 1; pass <= ng + 1 && !full && w <= taken_limit / wm; ++pass) {
      x /= 10.0;
      for (int j = 1; j <= ng && !full; ++j) {
        if (comp.en(j, npt) < x || taken(j, nm)) continue;
        if (nm == max_transport_species) {
          report("(/' WARNING!!  MAXIMUM ALLOWED NO. OF SPECIES',I3,' WAS USED IN '/"
                 "' TRANSPORT PROPERTY CALCULATIONS FOR POINT',I3,'(TRANIN))')",
                 {max_transport_species, npt});
          full = true;
          break;
        }
        nm += 1;
        trnp.ind(nm) = j;
        trnp.xs(nm) = comp.en(j, npt);
        w += comp.en(j, npt);
      }
      if (x <= last_threshold / wm) break;
    }
  }
  trnp.nm = nm;
  tv.total_moles = w;
  if (nm == 0 || !(w > 0.0)) return false;
  for (int i = 1; i <= nm; ++i) {
    trnp.xs(i) /= w;
    trnp.wmol(i) = therm.mw(trnp.ind(i));
  }
  if (npt == rockt.nfz) {
    tv.saved.nm = nm;
    for (int i = 1; i <= nm; ++i) {
      tv.saved.ind(i) = trnp.ind(i);
      tv.saved.xs(i) = trnp.xs(i);
      tv.saved.wmol(i) = trnp.wmol(i);
    }
    tv.frozen_set = false;
  }
  return true;
}

// The reactants of a shock's frozen incident gas, at its first point.
void select_reactants() {
  const int nm = clamped(reactn.nreac, max_transport_species);
  trnp.nm = nm;
  for (int i = 1; i <= nm; ++i) {
    const int j = clamped(reactn.jray(i), 1, max_species);
    trnp.ind(i) = j;
    trnp.wmol(i) = therm.mw(j);
    trnp.xs(i) = comp.en(j, 1) * prtout.wm(1);
  }
}

void restore_saved_set() {
  const int nm = clamped(tv.saved.nm, max_transport_species);
  trnp.nm = nm;
  for (int i = 1; i <= nm; ++i) {
    trnp.ind(i) = tv.saved.ind(i);
    trnp.xs(i) = tv.saved.xs(i);
    trnp.wmol(i) = tv.saved.wmol(i);
  }
  tv.frozen_set = true;
}

// First transport species that is species j, 0 when none.
int member(Int j, int nm) {
  for (int i = 1; i <= nm; ++i)
    if (trnp.ind(i) == j) return i;
  return 0;
}

// The fit of property p of an entry at temperature t: the range is the last one whose
// lower neighbour's upper temperature t exceeds; no extrapolation limit.
Real fitted(const CoefficientBlock& b, int p, Real t, Real tln) {
  int r = 1;
  if (b(2, 2, p) != 0.0 && t > b(2, 1, p)) {
    r = 2;
    if (b(2, 3, p) != 0.0 && t > b(2, 2, p)) r = 3;
  }
  return std::exp(b(3, r, p) * tln + b(4, r, p) / t + b(5, r, p) / (t * t) + b(6, r, p));
}

void read_library_data(int nm) {
  for (int i = 1; i <= nm; ++i) {
    trnp.con(i) = 0.0;
    for (int k = 1; k <= nm; ++k) trnp.eta(i, k) = 0.0;
  }
  files.scratch.rewind();
  const Real t = miscr.tt, tln = miscr.tln;
  CaseEntry e;
  for (int k = 1; k <= trnp.ntape; ++k) {
    const io::RecordStatus st = read_entry(files.scratch, e);
    if (st != io::RecordStatus::ok) {
      report_failure(OutcomeKind::library, "(/' ERROR READING THE TRANSPORT DATA OF THE CASE: ',A,' (TRANIN)')", {io::describe(st)});
      return;
    }
    const int m = member(e.first, nm);
    const int mm = member(e.second, nm);
    if (m == 0 || mm == 0) continue;
    // A fit that overflows at this temperature counts as no data: the estimates fill in.
    if (e.block(2, 1, 1) != 0.0) {
      const Real v = fitted(e.block, 1, t, tln);
      if (std::isfinite(v)) trnp.eta(mm, m) = trnp.eta(m, mm) = v;
    }
    if (e.block(2, 1, 2) != 0.0) {
      const Real v = fitted(e.block, 2, t, tln);
      if (std::isfinite(v)) trnp.con(mm) = v;
    }
  }
}

// Reaction r forms transport species lsave + r from the components; species absent from
// the mixture are then eliminated, one reaction each.
void form_reactions(int nm, int lsave) {
  int nr = nm - lsave;
  for (int r = 1; r <= max_transport_species; ++r)
    for (int i = 1; i <= max_transport_species; ++i) trnp.stc(r, i) = 0.0;
  for (int r = 1; r <= nr; ++r) {
    const int i = lsave + r;
    for (int k = 1; k <= lsave; ++k) trnp.stc(r, k) = miscr.a(k, trnp.ind(i));
    trnp.stc(r, i) = -1.0;
  }
  for (int i = 1; i <= nm; ++i) {
    if (trnp.xs(i) >= absent_fraction) continue;
    int pivot = 0;
    for (int r = 1; r <= nr && pivot == 0; ++r)
      if (std::fabs(trnp.stc(r, i)) > pivot_coefficient) pivot = r;
    if (pivot == 0) continue;
    Real row[max_transport_species];
    const Real d = trnp.stc(pivot, i);
    for (int k = 1; k <= nm; ++k) row[k - 1] = trnp.stc(pivot, k) / d;
    for (int q = pivot + 1; q <= nr; ++q) {
      const Real c = trnp.stc(q, i);
      if (std::fabs(c) > pivot_coefficient)
        for (int k = 1; k <= nm; ++k) trnp.stc(q, k) = trnp.stc(q, k) / c - row[k - 1];
    }
    for (int q = pivot; q < nr; ++q)
      for (int k = 1; k <= max_transport_species; ++k) trnp.stc(q, k) = trnp.stc(q + 1, k);
    for (int k = 1; k <= max_transport_species; ++k) trnp.stc(nr, k) = 0.0;
    nr -= 1;
  }
  trnp.nr = nr;
}

bool charged(int j) { return std::fabs(miscr.a(clamped(indx.nlm, 1, max_elements), j)) == 1.0; }

void ionized_gas_parameters() {
  const Real tk = miscr.tt / 1000.0;
  Real xe = tv.total_moles > 0.0 ? tv.electron_moles / tv.total_moles : 0.0;
  if (xe < least_electron_fraction) xe = least_electron_fraction;
  const Real a = charge_squared / (tk * miscr.boltz);
  tv.collision_coulomb = 100.0 * a * a;
  const Real n = 100.0 * miscr.rr / miscr.avgdr * (tk / xe);
  const Real lambda = std::sqrt((22.5 / miscr.pi) * n / (a * a * a) +
                                std::pow((810.0 / (4.0 * miscr.pi)) * n, two_thirds) / (a * a));
  tv.log_lambda = std::log(lambda > least_lambda ? lambda : least_lambda);
}

// The estimate of a viscosity from the molecular weight alone, and the Eucken-type
// conductivity from a viscosity.
Real estimated_viscosity(Real w, Real t) {
  const Real d = std::log(50.0 * std::pow(w, viscosity_weight_exponent) / std::pow(t, viscosity_t_exponent));
  return miscr.viscns * std::sqrt(w * t) / (d > 1.0 ? d : 1.0);
}
Real estimated_conductivity(Real eta, Real cprr, Real w) {
  return miscr.rr * eta * (0.00375 + 0.00132 * (cprr - 2.5)) / w;
}

void pure_species(int nm, bool ions) {
  const Real t = miscr.tt;
  for (int i = 1; i <= nm; ++i) {
    const int j = trnp.ind(i);
    trnp.cprr(i) = therm.cp(j);
    if (trnp.eta(i, i) == 0.0) {
      if (ions && charged(j)) continue;  // its collisions with itself give it below
      trnp.eta(i, i) = estimated_viscosity(trnp.wmol(i), t);
    }
    if (trnp.con(i) == 0.0) trnp.con(i) = estimated_conductivity(trnp.eta(i, i), trnp.cprr(i), trnp.wmol(i));
  }
}

void pairs(int nm, bool ions) {
  const Real t = miscr.tt;
  for (int i = 1; i <= nm; ++i) {
    for (int j = i; j <= nm; ++j) {
      Real& eij = trnp.eta(i, j);
      Real& eji = trnp.eta(j, i);
      if (eij == 0.0 && eji != 0.0) eij = eji;
      if (eji == 0.0 && eij != 0.0) eji = eij;
      if (eij != 0.0) continue;
      const Real wi = trnp.wmol(i), wj = trnp.wmol(j);
      const bool ci = ions && charged(trnp.ind(i)), cj = ions && charged(trnp.ind(j));
      if (ci || cj) {
        Real omega;
        if (ci && cj) {
          const Real factor = wi < electron_weight_limit || wj < electron_weight_limit ? electron_ion_factor : ion_ion_factor;
          omega = tv.collision_coulomb * factor * tv.log_lambda;
        } else {
          omega = std::exp(ion_neutral_constant - ion_neutral_t_exponent * miscr.tln);
        }
        eij = eji = miscr.viscns * miscr.pi * std::sqrt(2.0 * t * wi * wj / (wi + wj)) / omega;
        if (i == j) {
          trnp.cprr(i) = therm.cp(trnp.ind(i));
          trnp.con(i) = estimated_conductivity(eij, trnp.cprr(i), wi);
        }
      } else {
        const Real ei = trnp.eta(i, i), ej = trnp.eta(j, j);
        const Real s = 1.0 + std::sqrt(ei / ej * std::sqrt(wj / wi));
        eij = eji = pair_factor * ei * std::sqrt(wj / (wi + wj)) / (s * s);
      }
    }
  }
}

}  // namespace

bool transport_species() {
  if (indx.npt < 1 || indx.npt > max_points) return false;
  const bool equilibrium = miscl.eql || (miscl.shock && shocks.incdeq);
  if (equilibrium) {
    if (!select_equilibrium_set()) {
      trnp.nm = 0;
      trnp.nr = 0;
      return false;
    }
  } else if (miscl.shock && !shocks.incdeq) {
    if (indx.npt == 1) select_reactants();
  } else if (!tv.frozen_set) {
    restore_saved_set();
  }
  const int nm = clamped(trnp.nm, max_transport_species);
  if (nm == 0) return false;

  read_library_data(nm);
  const int lsave = clamped(misci.lsave, max_elements);
  if (equilibrium) {
    trnp.nr = 0;
    if (nm > lsave) form_reactions(nm, lsave);
  }
  const bool ions = miscl.ions != 0;
  if (ions) ionized_gas_parameters();
  pure_species(nm, ions);
  pairs(nm, ions);
  return true;
}

void tranin() { transport_species(); }

}  // namespace vorel
