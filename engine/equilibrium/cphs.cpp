// Cp/R, H/RT and S/R of the product species at miscr.tt, from the nine-coefficient sets
// of the species library. The factor tables of the last cphs are kept for allcon, which
// runs right after it at the same temperature.
#include "equilibrium/cphs.h"

#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {


// Fixed ratios of the enthalpy and entropy factors.
constexpr double half = 0.5;
constexpr double two_thirds = 0.6666666666666667;
constexpr double three_quarters = 0.75;
constexpr double four_fifths = 0.8;

// Factor i multiplies coefficient i: the Cp, H and S factors of the last cphs, kept in
// the workspace for allcon.
SpeciesFactors& factors = workspace.factors;

// H/RT and S/R of a set of coefficients a(1..9): nested over 7..4, then 1..3 added.
template <class Coef>
void enthalpy_entropy(const Coef& a, double& h, double& s) {
  h = 0.0;
  s = 0.0;
  for (int i = 7; i >= 4; --i) {
    h = (a(i) + h) * factors.h[i];
    s = (a(i) + s) * factors.s[i];
  }
  for (int i = 1; i <= 3; ++i) {
    h = h + a(i) * factors.h[i];
    s = s + a(i) * factors.s[i];
  }
  h = h + factors.inverse_t * a(8);
  s = s + a(9);
}

// Cp/R of a set of coefficients, nested in t over 7..4, then 1..3 added.
template <class Coef>
double heat_capacity(const Coef& a, double t) {
  double cp = 0.0;
  for (int i = 7; i >= 4; --i) cp = (a(i) + cp) * t;
  for (int i = 1; i <= 3; ++i) cp = cp + a(i) * factors.cp[i];
  return cp;
}


// Condensed entry jj (species ng + jj) from its one coefficient set.
void condensed(int jj, int j, double t) {
  auto a = [jj](int i) { return therm.cft(jj, i); };
  therm.cp(j) = heat_capacity(a, t);
  enthalpy_entropy(a, therm.h0(j), therm.s(j));
}

}  // namespace

void cphs() {
  const double t = miscr.tt;
  int k = 1;
  if (t > therm.tg(2)) k = 2;
  if (t > therm.tg(3)) k = 3;

  factors.inverse_t = 1.0 / t;
  factors.cp[1] = factors.inverse_t * factors.inverse_t;
  factors.cp[2] = factors.inverse_t;
  factors.cp[3] = 1.0;
  for (int i = 4; i <= 7; ++i) factors.cp[i] = t;
  factors.h[1] = -factors.cp[1];
  factors.h[2] = miscr.tln * factors.inverse_t;
  factors.h[3] = 1.0;
  factors.h[4] = half * t;
  factors.h[5] = two_thirds * t;
  factors.h[6] = three_quarters * t;
  factors.h[7] = four_fifths * t;
  factors.s[1] = -half * factors.cp[1];
  factors.s[2] = -factors.inverse_t;
  factors.s[3] = miscr.tln;
  factors.s[4] = t;
  factors.s[5] = half * t;
  factors.s[6] = two_thirds * t;
  factors.s[7] = three_quarters * t;

  const int ng = clamped(indx.ng, max_gases);
  // While a point of assigned T and P iterates, the gases' Cp is not needed.
  const bool gas_cp = !(miscl.tp != 0 && miscl.convg == 0);
  // The gases species by species, each in the order of enthalpy_entropy and
  // heat_capacity; coefficient i of every gas lies in one contiguous run of therm.coef,
  // so the species run innermost, into local rows that nothing else can touch.
  double h[max_gases], s[max_gases], cp[max_gases];
  auto coefficient = [k](int i) { return &therm.coef(1, i, k); };
  for (int j = 0; j < ng; ++j) h[j] = s[j] = cp[j] = 0.0;
  for (int i = 7; i >= 4; --i) {
    const double* a = coefficient(i);
    const double fh = factors.h[i], fs = factors.s[i];
    for (int j = 0; j < ng; ++j) {
      h[j] = (a[j] + h[j]) * fh;
      s[j] = (a[j] + s[j]) * fs;
      cp[j] = (a[j] + cp[j]) * t;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    const double* a = coefficient(i);
    const double fh = factors.h[i], fs = factors.s[i], fc = factors.cp[i];
    for (int j = 0; j < ng; ++j) {
      h[j] = h[j] + a[j] * fh;
      s[j] = s[j] + a[j] * fs;
      cp[j] = cp[j] + a[j] * fc;
    }
  }
  const double* b1 = coefficient(8);
  const double* b2 = coefficient(9);
  const double inverse_t = factors.inverse_t;
  for (int j = 0; j < ng; ++j) {
    therm.h0(j + 1) = h[j] + inverse_t * b1[j];
    therm.s(j + 1) = s[j] + b2[j];
  }
  if (gas_cp)
    for (int j = 0; j < ng; ++j) therm.cp(j + 1) = cp[j];

  // Above the last boundary the condensed species keep their last values.
  if (indx.npr == 0 || k == 3 || indx.ng == indx.ngc) return;
  const int npr = clamped(indx.npr, max_in_solution);
  for (int ij = 1; ij <= npr; ++ij) {
    const int j = indx.jcond(ij);
    const int jj = j - indx.ng;
    if (jj < 1 || jj > max_condensed_entries || j > max_species) continue;
    condensed(jj, j, t);
  }
}

void allcon() {
  const double t = miscr.tt;
  const int nc = clamped(indx.nc, max_condensed_entries);
  for (int jj = 1; jj <= nc; ++jj) {
    const int j = indx.ng + jj;
    if (j < 1 || j > max_species) continue;
    condensed(jj, j, t);
  }
}

}  // namespace vorel
