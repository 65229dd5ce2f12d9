// The Newton system of one step of the free-energy minimisation in miscr.g: corrections
// of the element potentials (1..m), of the condensed moles (m+1..m+p), of ln n (q1) and of
// ln T (q2). Once the point has converged it holds the left-hand side of the derivative
// systems instead. Along the way: therm.mu of the species in the solution and the
// mixture's H/RT in prtout.hsum.
#include "equilibrium/matrix.h"

#include "equilibrium/present_gases.h"
#include "state/blocks.h"

namespace vorel {

namespace {


// A system larger than miscr.g (or counts outside their members) cannot be built.
bool fits(int m, int p, int q2) {
  if (m < 0 || m > max_elements || p < 0 || p > max_in_solution) return false;
  if (q2 > max_equations) return false;
  if (indx.ng < 0 || indx.ng > max_species) return false;
  if (indx.npt < 1 || indx.npt > max_points) return false;
  for (int i = 1; i <= p; ++i)
    if (indx.jcond(i) < 1 || indx.jcond(i) > max_species) return false;
  return true;
}

}  // namespace

void matrix() {
  auto& g = miscr.g;
  const int k = indx.npt;
  const int m = indx.nlm;
  const int p = indx.npr;
  const int c = m + p;
  const int q1 = c + 1;
  const int q2 = c + 2;

  // The largest form (m+p+2 rows) must fit, also while an assigned-temperature point
  // iterates on m+p+1: its converged form needs the temperature row.
  if (!fits(m, p, q2)) {
    misci.imat = 0;
    return;
  }

  const bool converged = miscl.convg != 0;
  const bool fixed_t = miscl.tp != 0;
  const bool fixed_t_iterating = fixed_t && !converged;
  const bool entropy = miscl.sp != 0;
  int r = q2 + 1;  // right-hand side column
  misci.imat = q2;
  if (fixed_t_iterating) {
    r = q2;
    misci.imat = q1;
  }
  misci.iq1 = q1;

  for (int row = 1; row <= misci.imat; ++row)
    for (int col = 1; col <= r; ++col) g(row, col) = 0.0;
  prtout.hsum(k) = 0.0;
  g(q2, q1) = 0.0;
  double sc = 0.0;  // condensed entropy terms

  // The gas sums, entry by entry in species order as ever, gathered in local rows (no
  // store to miscr.g can then change a species' atoms under the compiler's eyes) and put
  // into miscr.g once: each entry starts from the 0 it was cleared to.
  // Only the case's m elements are cleared: a whole 21 x 21 clear costs more than the sums
  // of a small system.
  double ee[max_elements + 1][max_elements + 1];  // g(e, l), l >= e
  double e_q1[max_elements + 1], e_q2[max_elements + 1], e_r[max_elements + 1];
  double q2_e[max_elements + 1];  // the entropy row
  for (int e = 1; e <= m; ++e) {
    for (int l = e; l <= m; ++l) ee[e][l] = 0.0;
    e_q1[e] = e_q2[e] = e_r[e] = q2_e[e] = 0.0;
  }
  double q2q2 = 0.0, q2r = 0.0, q1r = 0.0, q2q1 = 0.0, q1q2 = 0.0;
  const bool rhs = !converged && !fixed_t;
  // Every gas gets its mu; only those present enter the sums (most of a large set are
  // absent), taken from a list in species order.
  const int ng = indx.ng;
  const double* h0 = therm.h0.data();
  const double* s0 = therm.s.data();
  const double* enln = comp.enln.data();
  const double* en = &comp.en(1, k);
  double* mus = therm.mu.data();
  const double tm = miscr.tm;
  for (int j = 0; j < ng; ++j) mus[j] = h0[j] - s0[j] + enln[j] + tm;
  int present[max_species];
  const int count = present_gases(en, ng, present);
  double aj[max_elements + 1];
  for (int t = 0; t < count; ++t) {
    const int j = present[t];
    const double h = therm.h0(j);
    const double nj = comp.en(j, k);
    const double mu = therm.mu(j);
    const double hn = h * nj;
    const double mun = mu * nj;
    const double sn = hn - mun;
    const double w = fixed_t_iterating ? mun : hn;
    for (int e = 1; e <= m; ++e) aj[e] = miscr.a(e, j);
    for (int e = 1; e <= m; ++e) {
      const double a = aj[e];
      if (a == 0.0) continue;
      const double f = nj * a;
      for (int l = e; l <= m; ++l) ee[e][l] = ee[e][l] + f * aj[l];
      e_q1[e] = e_q1[e] + f;
      e_q2[e] = e_q2[e] + a * w;
      if (rhs) {
        e_r[e] = e_r[e] + a * mun;
        if (entropy) q2_e[e] = q2_e[e] + a * sn;
      }
    }
    if (!fixed_t_iterating) {
      if (converged) {
        q2q2 = q2q2 + h * hn;
      } else if (miscl.hp != 0) {
        q2q2 = q2q2 + h * hn;
        q2r = q2r + h * mun;
        q1r = q1r + mun;
      } else {
        q2q1 = q2q1 + sn;
        q2q2 = q2q2 + h * sn;
        q2r = q2r + mu * sn;
        q1r = q1r + mun;
      }
    }
    q1q2 = q1q2 + w;
  }
  for (int e = 1; e <= m; ++e) {
    for (int l = e; l <= m; ++l) g(e, l) = ee[e][l];
    g(e, q1) = e_q1[e];
    g(e, q1 + 1) = e_q2[e];
    if (rhs) {
      g(e, r) = e_r[e];
      if (entropy) g(q2, e) = q2_e[e];
    }
  }
  if (!fixed_t_iterating) {
    g(q2, q2) = q2q2;
    if (!converged) {
      g(q2, r) = q2r;
      g(q1, r) = q1r;
      if (miscl.hp == 0) g(q2, q1) = q2q1;
    }
  }
  g(q1, q1 + 1) = q1q2;

  double hc = 0.0;
  for (int i = 1; i <= p; ++i) {
    const int j = indx.jcond(i);
    const double nj = comp.en(j, k);
    therm.mu(j) = therm.h0(j) - therm.s(j);
    for (int l = 1; l <= m; ++l) {
      g(l, m + i) = miscr.a(l, j);
      g(l, r) = g(l, r) - miscr.a(l, j) * nj;
    }
    // With a fixed temperature the column q2 is the right-hand side: mu replaces h.
    g(m + i, q2) = therm.h0(j);
    g(m + i, r) = therm.mu(j);
    if (entropy) g(q2, m + i) = therm.s(j);
    hc = hc + therm.h0(j) * nj;
    if (entropy) sc = sc + therm.s(j) * nj;
  }

  const double s_total = sc + g(q2, q1);
  prtout.hsum(k) = hc + g(q1, q2);
  g(q1, q1) = comp.sumn - comp.enn;

  // The entropy row is not symmetric: it keeps what the passes above set.
  const int sym = (miscl.hp != 0 || converged) ? q2 : q1;
  for (int row = 1; row <= sym - 1; ++row)
    for (int col = row + 1; col <= sym; ++col) g(col, row) = g(row, col);

  if (converged) {
    if (miscl.pderiv != 0) {
      g(q1, q2) = comp.enn;
      for (int row = 1; row <= c; ++row) g(row, q2) = g(row, q1);
    }
    g(q2, q2) = g(q2, q2) + therm.cpsum;
    return;
  }

  for (int e = 1; e <= m; ++e) g(e, r) = g(e, r) + miscr.b0(e) - g(e, q1);
  g(q1, r) = (comp.enn + g(q1, r)) - comp.sumn;

  if (fixed_t) {
    // Fixed T and V: ln n is not a variable; the right-hand side moves to column q1.
    if (miscl.vol != 0) {
      for (int row = 1; row <= c; ++row) g(row, q1) = g(row, q2);
      misci.imat = c;
    }
    return;
  }

  if (miscl.hp != 0)
    g(q2, r) = g(q2, r) + (miscr.hsub0 / miscr.tt - prtout.hsum(k));
  else
    g(q2, r) = g(q2, r) + (miscr.s0 + comp.enn - comp.sumn - s_total);
  g(q2, q2) = g(q2, q2) + therm.cpsum;

  if (miscl.vol != 0) {
    // ln T moves to column q1 (ln n follows from it) and the right-hand side to q2.
    for (int row = 1; row <= c; ++row) {
      g(q1, row) = g(q2, row) - g(q1, row);
      const double t = g(row, q2);
      g(row, q2) = g(row, r);
      g(row, q1) = t - g(row, q1);
    }
    g(q1, q1) = g(q2, q2) - g(q1, q2) - g(q2, q1);
    g(q1, q2) = g(q2, r) - g(q1, r);
    if (miscl.hp != 0) g(q1, q2) = g(q1, q2) + comp.enn;
    misci.imat = q1;
  }
}

}  // namespace vorel
