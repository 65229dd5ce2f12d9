// Mixture transport properties of a point: viscosity and frozen conductivity by the
// mixing rules of the interaction factors, the frozen heat capacity and Prandtl number,
// and, for an equilibrium composition, the heat capacity and conductivity that the
// reactions add (heat carried by the reacting species as they diffuse).
#include "transport/tranp.h"

#include <cmath>

#include "equilibrium/gauss.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"
#include "transport/tranin.h"

namespace vorel {

namespace {

constexpr double least_coefficient = 1e-6;  // smaller stoichiometric coefficients count as 0
constexpr double least_fraction = 1e-10;    // species that take part in the diffusion sums
constexpr double conductivity_factor = 0.6;
constexpr double milli_per_micro = 1000.0;

using Square = Real[max_transport_species][max_transport_species];

// Solves m·y = rhs (n equations) with the equilibrium's linear solver; returns Σ rhs·y.
Real solve_and_sum(const Square& m, const Real* rhs, int n) {
  for (int r = 1; r <= n; ++r) {
    for (int q = 1; q <= n; ++q) miscr.g(r, q) = m[r - 1][q - 1];
    miscr.g(r, n + 1) = rhs[r - 1];
  }
  misci.imat = n;
  gauss();
  Real sum = 0.0;
  for (int r = 1; r <= n; ++r) sum += rhs[r - 1] * miscr.x(r);
  return sum;
}

// Heat capacity (c) and conductivity (lambda) of the reactions.
void reaction_part(int n, Real& c, Real& lambda) {
  const int nr = clamped(trnp.nr, max_transport_species);
  const int lsave = clamped(misci.lsave, max_elements);
  Real dh[max_transport_species] = {};
  for (int r = 1; r <= nr; ++r) {
    Real h = 0.0;
    for (int k = 1; k <= lsave && k <= n; ++k) h += trnp.stc(r, k) * therm.h0(trnp.jcm(k));
    for (int k = lsave + 1; k <= n; ++k) h += trnp.stc(r, k) * therm.h0(trnp.ind(k));
    dh[r - 1] = h;
  }
  for (int r = 1; r <= max_transport_species; ++r)
    for (int k = 1; k <= max_transport_species; ++k)
      if (std::fabs(trnp.stc(r, k)) < least_coefficient) trnp.stc(r, k) = 0.0;

  static_assert(max_transport_species < max_equations, "the reaction systems fit the solver");
  Square a = {}, b = {};
  Real s[max_transport_species];
  for (int k = 1; k < n; ++k) {
    for (int m = k + 1; m <= n; ++m) {
      const Real xk = trnp.xs(k), xm = trnp.xs(m);
      if (xk < least_fraction || xm < least_fraction) continue;
      const Real wk = trnp.wmol(k), wm = trnp.wmol(m);
      const Real d = wk * wm / (diffusion_factor * trnp.eta(k, m) * (wk + wm));
      const Real xkm = xk * xm;
      for (int r = 1; r <= nr; ++r) {
        const Real sk = trnp.stc(r, k), sm = trnp.stc(r, m);
        s[r - 1] = sk == 0.0 && sm == 0.0 ? 0.0 : xm * sk - xk * sm;
      }
      for (int r = 1; r <= nr; ++r) {
        for (int q = r; q <= nr; ++q) {
          const Real v = s[r - 1] * s[q - 1] / xkm;
          a[r - 1][q - 1] += v;
          b[r - 1][q - 1] += v * d;
        }
      }
    }
  }
  for (int r = 1; r <= nr; ++r)
    for (int q = 1; q < r; ++q) {
      a[r - 1][q - 1] = a[q - 1][r - 1];
      b[r - 1][q - 1] = b[q - 1][r - 1];
    }
  c = miscr.r * solve_and_sum(a, dh, nr);
  lambda = conductivity_factor * miscr.r * solve_and_sum(b, dh, nr);
}

}  // namespace

void tranp() {
  const int p = indx.npt;
  if (p < 1 || p > max_points) return;
  workspace.transport.no_species(p) = 0;
  if (!transport_species()) {
    // Nothing to mix: the point gets no transport values rather than 0/0.
    workspace.transport.no_species(p) = 1;
    trpts.vis(p) = trpts.confro(p) = trpts.cpfro(p) = trpts.prfro(p) = 0.0;
    if (miscl.eql) trpts.coneql(p) = trpts.cpeql(p) = trpts.preql(p) = 0.0;
    report("(/' WARNING!!  NO TRANSPORT SPECIES AT POINT',I3,': NO TRANSPORT PROPERTIES (TRANP)')", {p});
    return;
  }
  const int n = clamped(trnp.nm, max_transport_species);

  Square phi, psi;
  for (int i = 1; i <= n; ++i) phi[i - 1][i - 1] = psi[i - 1][i - 1] = 1.0;
  for (int i = 1; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      const Real wi = trnp.wmol(i), wj = trnp.wmol(j), sum = wi + wj;
      const Real eij = trnp.eta(i, j);
      phi[i - 1][j - 1] = 2.0 * wj * trnp.eta(i, i) / (sum * eij);
      phi[j - 1][i - 1] = 2.0 * wi * trnp.eta(j, j) / (sum * eij);
      psi[i - 1][j - 1] = phi[i - 1][j - 1] * (1.0 + 2.41 * (wi - wj) * (wi - 0.142 * wj) / (sum * sum));
      psi[j - 1][i - 1] = phi[j - 1][i - 1] * (1.0 + 2.41 * (wj - wi) * (wj - 0.142 * wi) / (sum * sum));
    }
  }

  Real eta = 0.0, lambda_f = 0.0, cp = 0.0, m = 0.0;
  for (int i = 1; i <= n; ++i) {
    Real sphi = 0.0, spsi = 0.0;
    for (int j = 1; j <= n; ++j) {
      sphi += trnp.xs(j) * phi[i - 1][j - 1];
      spsi += trnp.xs(j) * psi[i - 1][j - 1];
    }
    eta += trnp.xs(i) * trnp.eta(i, i) / sphi;
    lambda_f += trnp.xs(i) * trnp.con(i) / spsi;
    cp += trnp.xs(i) * trnp.cprr(i);
    m += trnp.xs(i) * trnp.wmol(i);
  }

  trpts.cpfro(p) = miscr.r * cp / m;
  trpts.confro(p) = lambda_f / milli_per_micro;
  if (!miscl.siunit) trpts.confro(p) /= joule_per_calorie;
  trpts.vis(p) = eta / milli_per_micro;
  trpts.prfro(p) = trpts.cpfro(p) * trpts.vis(p) / trpts.confro(p);

  if (miscl.eql) {
    Real c = 0.0, lambda_r = 0.0;
    if (trnp.nr > 0) reaction_part(n, c, lambda_r);
    trpts.cpeql(p) = trpts.cpfro(p) + c / m;
    // The reaction part needs no calorie conversion: miscr.r is already in the units.
    trpts.coneql(p) = lambda_r / milli_per_micro + trpts.confro(p);
    trpts.preql(p) = trpts.vis(p) * trpts.cpeql(p) / trpts.coneql(p);
  }
}

}  // namespace vorel
