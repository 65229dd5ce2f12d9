// The component species through which the element balances are expressed: chosen among
// the most abundant gases, one per element, and the element rows rewritten in their basis
// (each component then has coefficient 1 in its own row).
#include <cmath>
#include <vector>

#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

namespace {

constexpr double not_taken_floor = -1e-35;  // negated (taken) gases fall below it

bool valid_species(int j) { return j >= 1 && j <= indx.nspx && j <= max_species; }

// g may serve element i given the components chosen so far in this choice.
bool acceptable(int g, int i, const bool* assigned) {
  const int nlm = indx.nlm;
  if (assigned[i] || miscr.a(i, g) <= single_1e_6) return false;
  for (int l = 1; l <= nlm; ++l) {
    if (!assigned[l]) continue;
    const int c = trnp.jcm(l);
    bool same = true;
    for (int kk = 1; kk <= nlm && same; ++kk) same = miscr.a(kk, g) == miscr.a(kk, c);
    if (same) return false;
  }
  for (int l = 1; l <= nlm; ++l) {
    if (l == i) continue;
    const int c = indx.jx(l);
    if (!valid_species(c)) continue;
    const double det = miscr.a(i, g) * miscr.a(l, c) - miscr.a(i, c) * miscr.a(l, g);
    if (std::abs(det) <= single_1e_6) return false;
  }
  return true;
}

// Rewrites the element rows in the basis of the current components.
void reexpress() {
  const int nlm = indx.nlm;
  const int nspx = indx.nspx;
  for (int i = 1; i <= nlm; ++i) {
    int c = trnp.jcm(i);
    if (!valid_species(c) || miscr.a(i, c) == 0.0) {
      c = indx.jx(i);
      if (!valid_species(c)) continue;
      trnp.jcm(i) = c;
      if (miscr.a(i, c) == 0.0) continue;
    }
    st.saved_potentials[i] = therm.h0(c) - therm.s(c);
    if (c <= indx.ng) st.saved_potentials[i] = st.saved_potentials[i] + comp.enln(c) + miscr.tm;
    st.names[i] = cdata.prod(c).view().substr(0, 12);

    const double d = miscr.a(i, c);
    if (d != 1.0) {
      miscr.b0(i) = miscr.b0(i) / d;
      inpt.b0p(i, 1) = inpt.b0p(i, 1) / d;
      inpt.b0p(i, 2) = inpt.b0p(i, 2) / d;
      for (int kk = 1; kk <= nspx; ++kk) miscr.a(i, kk) = miscr.a(i, kk) / d;
    }
    for (int l = 1; l <= nlm; ++l) {
      if (l == i) continue;
      const double m = miscr.a(l, c);
      if (m == 0.0) continue;
      for (int kk = 1; kk <= nspx; ++kk) {
        miscr.a(l, kk) = miscr.a(l, kk) - m * miscr.a(i, kk);
        if (std::abs(miscr.a(l, kk)) < single_1e_5) miscr.a(l, kk) = 0.0;
      }
      miscr.b0(l) = miscr.b0(l) - m * miscr.b0(i);
      inpt.b0p(l, 1) = inpt.b0p(l, 1) - m * inpt.b0p(i, 1);
      inpt.b0p(l, 2) = inpt.b0p(l, 2) - m * inpt.b0p(i, 2);
    }
  }
}

}  // namespace

void choose_components(bool after_singular) {
  const int k = point();
  const int nlm = indx.nlm;
  const int e0 = st.entry_elements;
  int before[max_elements + 1];
  bool assigned[max_elements + 1] = {};
  for (int i = 1; i <= nlm; ++i) before[i] = trnp.jcm(i);

  // Gases in order of decreasing moles; each one taken is negated until the end.
  int taken[max_gases];
  int ntaken = 0;
  int left = nlm;
  while (left > 0 && ntaken < indx.ng) {
    double largest = not_taken_floor;
    int g = 0;
    for (int j = 1; j <= indx.ng; ++j) {
      if (miscl.ions && miscr.a(e0, j) != 0.0) continue;
      if (comp.en(j, k) > largest) {
        largest = comp.en(j, k);
        g = j;
      }
    }
    if (g == 0 || largest <= 0.0) break;
    comp.en(g, k) = -comp.en(g, k);
    taken[ntaken++] = g;
    for (int i = 1; i <= nlm; ++i) {
      if (!acceptable(g, i, assigned)) continue;
      trnp.jcm(i) = g;
      assigned[i] = true;
      --left;
      break;
    }
  }
  for (int n = 0; n < ntaken; ++n) comp.en(taken[n], k) = -comp.en(taken[n], k);

  bool changed = false;
  for (int i = 1; i <= nlm; ++i)
    if (trnp.jcm(i) != before[i]) changed = true;
  if (changed) {
    st.components_changed = true;
    st.header_due = true;
    if (debugging()) {
      report("(/' NEW COMPONENTS')");
      std::vector<io::Item> names;
      for (int i = 1; i <= nlm; ++i)
        names.emplace_back(valid_species(trnp.jcm(i)) ? cdata.prod(trnp.jcm(i)).view().substr(0, 12)
                                                      : st.names[i].view());
      report("(/2x,6A12)", names);
    }
    reexpress();
  }
  if (after_singular) {
    st.reduced_set = true;
    st.first_eliminated = misci.msing;
    st.singular_variable = misci.msing;
    st.cutoff = st.trace_cutoff;
  }
}

}  // namespace vorel::equilibrium
