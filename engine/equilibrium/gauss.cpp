// Gaussian elimination of the system in miscr.g (misci.imat equations, right-hand side
// in column imat+1) with rows exchanged by scaled partial pivoting, then back
// substitution into miscr.x. A singular system stops with misci.msing = the step.
#include "equilibrium/gauss.h"

#include <cmath>

#include "state/blocks.h"
#include "state/single_precision.h"

namespace vorel {

namespace {


// Ratio of row k's largest remaining entry (right-hand side included) to its candidate
// pivot in column i; pivot_limit when the candidate is zero or too small to be usable.
double row_ratio(int k, int i, int n) {
  const double piv = std::fabs(miscr.g(k, i));
  if (piv == 0.0) return pivot_limit;
  double big = 0.0;
  for (int c = i + 1; c <= n + 1; ++c) {
    const double v = std::fabs(miscr.g(k, c));
    if (v > big) big = v;
  }
  if (big < piv * pivot_limit) return big / piv;
  return pivot_limit;
}

}  // namespace

void gauss() {
  const int n = misci.imat;
  // No system can be held outside 1..50 equations: report it as singular at once.
  if (n < 1 || n > max_equations) {
    misci.msing = 1;
    return;
  }

  double ratio[max_equations + 1];
  for (int i = 1; i <= n - 1; ++i) {
    for (int k = i; k <= n; ++k) ratio[k] = row_ratio(k, i, n);

    // The lowest-numbered row wins a tie; a row at the limit is never chosen.
    int ne = 0;
    double best = pivot_limit;
    for (int k = i; k <= n; ++k) {
      if (ratio[k] < best) {
        best = ratio[k];
        ne = k;
      }
    }
    if (ne == 0) {
      misci.msing = i;
      return;
    }

    if (ne != i) {
      for (int c = i; c <= n + 1; ++c) {
        const double t = miscr.g(i, c);
        miscr.g(i, c) = miscr.g(ne, c);
        miscr.g(ne, c) = t;
      }
    }
    if (miscr.g(i, i) == 0.0) {
      misci.msing = i;
      return;
    }

    const double piv = miscr.g(i, i);
    for (int c = i + 1; c <= n + 1; ++c) miscr.g(i, c) = miscr.g(i, c) / piv;

    // The entries below the pivot are not cleared: nothing reads them again.
    for (int l = i + 1; l <= n; ++l) {
      const double f = miscr.g(l, i);
      for (int c = i + 1; c <= n + 1; ++c) miscr.g(l, c) = miscr.g(l, c) - miscr.g(i, c) * f;
    }
  }

  if (miscr.g(n, n) == 0.0) {
    misci.msing = n;
    return;
  }
  miscr.g(n, n + 1) = miscr.g(n, n + 1) / miscr.g(n, n);

  for (int k = n; k >= 1; --k) {
    double sum = 0.0;
    for (int c = k + 1; c <= n; ++c) sum = sum + miscr.g(k, c) * miscr.x(c);
    miscr.x(k) = miscr.g(k, n + 1) - sum;
  }
}

}  // namespace vorel
