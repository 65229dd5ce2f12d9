// Cp/R, H/RT and S/R of the product species at miscr.tt, from the nine-coefficient sets
// of the species library. The factor tables of the last cphs are kept for allcon, which
// runs right after it at the same temperature.
#include "equilibrium/cphs.h"

#include "equilibrium/wide_vectors.h"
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

// The gases, each in the order of enthalpy_entropy and heat_capacity; coefficient i of
// every gas lies in one contiguous run of therm.coef, so the loop runs across species
// with each species' sums held in registers.
VOREL_WIDE_VECTORS
void gases(int ng, int k, double t, bool gas_cp) {
  const double* a1 = &therm.coef(1, 1, k);
  const double* a2 = &therm.coef(1, 2, k);
  const double* a3 = &therm.coef(1, 3, k);
  const double* a4 = &therm.coef(1, 4, k);
  const double* a5 = &therm.coef(1, 5, k);
  const double* a6 = &therm.coef(1, 6, k);
  const double* a7 = &therm.coef(1, 7, k);
  const double* b1 = &therm.coef(1, 8, k);
  const double* b2 = &therm.coef(1, 9, k);
  const double* fh = factors.h;
  const double* fs = factors.s;
  const double* fc = factors.cp;
  const double fh1 = fh[1], fh2 = fh[2], fh3 = fh[3], fh4 = fh[4], fh5 = fh[5], fh6 = fh[6], fh7 = fh[7];
  const double fs1 = fs[1], fs2 = fs[2], fs3 = fs[3], fs4 = fs[4], fs5 = fs[5], fs6 = fs[6], fs7 = fs[7];
  const double fc1 = fc[1], fc2 = fc[2], fc3 = fc[3];
  const double inverse_t = factors.inverse_t;
  double* h0 = therm.h0.data();
  double* s0 = therm.s.data();
  double* cp0 = therm.cp.data();
  double cps[max_gases];
  for (int j = 0; j < ng; ++j) {
    double h = 0.0, s = 0.0, cp = 0.0;
    h = (a7[j] + h) * fh7;
    s = (a7[j] + s) * fs7;
    cp = (a7[j] + cp) * t;
    h = (a6[j] + h) * fh6;
    s = (a6[j] + s) * fs6;
    cp = (a6[j] + cp) * t;
    h = (a5[j] + h) * fh5;
    s = (a5[j] + s) * fs5;
    cp = (a5[j] + cp) * t;
    h = (a4[j] + h) * fh4;
    s = (a4[j] + s) * fs4;
    cp = (a4[j] + cp) * t;
    h = h + a1[j] * fh1;
    s = s + a1[j] * fs1;
    cp = cp + a1[j] * fc1;
    h = h + a2[j] * fh2;
    s = s + a2[j] * fs2;
    cp = cp + a2[j] * fc2;
    h = h + a3[j] * fh3;
    s = s + a3[j] * fs3;
    cp = cp + a3[j] * fc3;
    h0[j] = h + inverse_t * b1[j];
    s0[j] = s + b2[j];
    cps[j] = cp;
  }
  if (gas_cp)
    for (int j = 0; j < ng; ++j) cp0[j] = cps[j];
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
  gases(ng, k, t, !(miscl.tp != 0 && miscl.convg == 0));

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
