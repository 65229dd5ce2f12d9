// Whether the condensed phases of a converged point with hardly any gas are stable.
//
// With the gas a vanishing part of the moles, the convergence tests weigh the gas's own
// equations by its share and pass them whatever it holds: a liquid above its boiling point
// then converges with a gas it should have become. The phases are stable only if some
// element potentials that keep every condensed species of the solution in equilibrium give
// gas partial pressures that sum to no more than the pressure. The smallest such sum is
// the minimum of a sum of exponentials of potentials held to linear constraints, a convex
// problem: a few constrained Newton steps find it. Above the pressure, the condensed
// species with the most moles that shares an element with the leading gas leaves, and the
// point goes on from a fresh gas phase.
#include <cmath>

#include "equilibrium/iteration_state.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

namespace {

// The test runs where the report warns of a low mole fraction of gases.
constexpr double tiny_gas_fraction = single_1e_4;
// The gases may exceed the pressure by this fraction before the phases count as unstable.
constexpr double over_pressure_margin = 1e-4;
constexpr int max_newton_steps = 60;
constexpr double largest_step = 5.0;  // on any potential, per step
constexpr double curvature_floor = 1e-12;
constexpr double settled_gradient = 1e-10;
constexpr int max_unknowns = max_elements + max_in_solution;

// A dense system of n equations solved in place by elimination with partial pivoting;
// false when it is singular.
struct Dense {
  int n = 0;
  double m[max_unknowns + 1][max_unknowns + 2] = {};

  bool solve(double* x) {
    for (int c = 1; c <= n; ++c) {
      int p = c;
      for (int r = c + 1; r <= n; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[p][c])) p = r;
      if (std::fabs(m[p][c]) < 1e-300) return false;
      if (p != c)
        for (int k = 1; k <= n + 1; ++k) std::swap(m[p][k], m[c][k]);
      for (int r = c + 1; r <= n; ++r) {
        const double f = m[r][c] / m[c][c];
        if (f == 0.0) continue;
        for (int k = c; k <= n + 1; ++k) m[r][k] -= f * m[c][k];
      }
    }
    for (int r = n; r >= 1; --r) {
      double v = m[r][n + 1];
      for (int k = r + 1; k <= n; ++k) v -= m[r][k] * x[k];
      x[r] = v / m[r][r];
    }
    return true;
  }
};

bool gas_counts(int j) { return !contains_eliminated(j); }

// ln of the sum of the gases' mole fractions at potentials pi, with the weights (the
// fractions normalised to 1) in w.
double log_sum(const double* pi, double* w) {
  const int nlm = indx.nlm;
  const double lnp = std::log(miscr.pp);
  double top = -1e300;
  for (int j = 1; j <= indx.ng; ++j) {
    if (!gas_counts(j)) continue;
    double e = -(therm.h0(j) - therm.s(j)) - lnp;
    for (int i = 1; i <= nlm; ++i) e += miscr.a(i, j) * pi[i];
    w[j] = e;
    if (e > top) top = e;
  }
  double sum = 0.0;
  for (int j = 1; j <= indx.ng; ++j)
    if (gas_counts(j)) sum += std::exp(w[j] - top);
  const double total = top + std::log(sum);
  for (int j = 1; j <= indx.ng; ++j) w[j] = gas_counts(j) ? std::exp(w[j] - total) : 0.0;
  return total;
}

// Condensed species whose equilibrium constrains the potentials: each coefficient column
// once (a held solid and its liquid share one).
int constraint_species(int* list) {
  int count = 0;
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    bool repeated = false;
    for (int c = 1; c <= count && !repeated; ++c) {
      bool same = true;
      for (int l = 1; l <= indx.nlm; ++l)
        if (miscr.a(l, j) != miscr.a(l, list[c])) same = false;
      repeated = same;
    }
    if (!repeated) list[++count] = j;
  }
  return count;
}

// The smallest ln(sum of gas fractions) over the potentials that keep the condensed
// species in equilibrium, starting from the converged ones; w holds the weights at the
// end. NaN when it cannot be found (the phases are then left as they are).
double least_log_sum(double* w) {
  const int nlm = indx.nlm;
  int held[max_in_solution + 1];
  const int nc = constraint_species(held);
  double pi[max_elements + 1];
  for (int i = 1; i <= nlm; ++i) pi[i] = miscr.x(i);
  double f = log_sum(pi, w);
  static Dense kkt;
  for (int step = 0; step < max_newton_steps; ++step) {
    if (f <= std::log1p(over_pressure_margin)) return f;
    double grad[max_elements + 1] = {};
    for (int j = 1; j <= indx.ng; ++j)
      for (int i = 1; i <= nlm; ++i) grad[i] += w[j] * miscr.a(i, j);
    kkt.n = nlm + nc;
    for (int r = 1; r <= kkt.n; ++r)
      for (int c = 1; c <= kkt.n + 1; ++c) kkt.m[r][c] = 0.0;
    for (int j = 1; j <= indx.ng; ++j) {
      if (w[j] == 0.0) continue;
      for (int r = 1; r <= nlm; ++r)
        for (int c = 1; c <= nlm; ++c) kkt.m[r][c] += w[j] * miscr.a(r, j) * miscr.a(c, j);
    }
    for (int r = 1; r <= nlm; ++r) {
      for (int c = 1; c <= nlm; ++c) kkt.m[r][c] -= grad[r] * grad[c];
      kkt.m[r][r] += curvature_floor;
      kkt.m[r][kkt.n + 1] = -grad[r];
    }
    for (int c = 1; c <= nc; ++c)
      for (int i = 1; i <= nlm; ++i) {
        kkt.m[nlm + c][i] = miscr.a(i, held[c]);
        kkt.m[i][nlm + c] = miscr.a(i, held[c]);
      }
    double d[max_unknowns + 1] = {};
    if (!kkt.solve(d)) return std::nan("");
    // The gradient left once the constraints take their share: zero at the minimum.
    double residual = 0.0, biggest = 0.0;
    for (int i = 1; i <= nlm; ++i) {
      double r = grad[i];
      for (int c = 1; c <= nc; ++c) r -= d[nlm + c] * miscr.a(i, held[c]);
      residual = std::fmax(residual, std::fabs(r));
      biggest = std::fmax(biggest, std::fabs(d[i]));
    }
    if (residual < settled_gradient) return f;
    double scale = biggest > largest_step ? largest_step / biggest : 1.0;
    double trial[max_elements + 1];
    double wt[max_species + 1];
    bool lower = false;
    for (int halving = 0; halving < 40 && !lower; ++halving, scale *= 0.5) {
      for (int i = 1; i <= nlm; ++i) trial[i] = pi[i] + scale * d[i];
      const double ft = log_sum(trial, wt);
      if (ft < f) {
        lower = true;
        f = ft;
        for (int i = 1; i <= nlm; ++i) pi[i] = trial[i];
        for (int j = 1; j <= indx.ng; ++j) w[j] = wt[j];
      }
    }
    if (!lower) return f;
  }
  return f;
}

bool left_over_pressure(int j) {
  for (int i = 1; i <= max_in_solution; ++i)
    if (st.over_pressure_removed[i] == j) return true;
  return false;
}

void remember_over_pressure(int j) {
  for (int i = 1; i <= max_in_solution; ++i) {
    if (st.over_pressure_removed[i] != 0) continue;
    st.over_pressure_removed[i] = j;
    return;
  }
}

}  // namespace

bool gas_over_pressure(Next& next) {
  const int k = point();
  if (miscl.vol || indx.npr == 0 || indx.ng == 0 || comp.enn >= tiny_gas_fraction * prtout.totn(k))
    return false;
  static double w[max_species + 1];
  if (!(least_log_sum(w) > std::log1p(over_pressure_margin))) return false;

  int leading = 0;
  for (int j = 1; j <= indx.ng; ++j)
    if (leading == 0 || w[j] > w[leading]) leading = j;
  int chosen = 0;
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    if (left_over_pressure(j)) continue;
    bool shares = false;
    for (int l = 1; l <= indx.nlm; ++l)
      if (miscr.a(l, j) != 0.0 && miscr.a(l, leading) != 0.0) shares = true;
    if (shares && (chosen == 0 || comp.en(j, k) > comp.en(chosen, k))) chosen = j;
  }
  if (chosen == 0) return false;
  remember_over_pressure(chosen);
  next = remove_with_fresh_gas(chosen);
  return true;
}

}  // namespace vorel::equilibrium
