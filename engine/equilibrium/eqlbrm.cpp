// The equilibrium of one point: a damped Newton iteration on the element potentials, the
// moles of the condensed species in the solution, ln n and (unless the temperature is
// fixed) ln T. This file holds the entry, the Newton pass with its step control and
// convergence tests, the iteration limit, the failure exit and the iteration trace; the
// condensed species, the components, the charged species and the point results live
// beside it and share the call's working values (iteration_state.h).
#include "equilibrium/eqlbrm.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "equilibrium/cphs.h"
#include "equilibrium/gauss.h"
#include "equilibrium/iteration_state.h"
#include "equilibrium/matrix.h"
#include "equilibrium/present_gases.h"
#include "equilibrium/wide_vectors.h"
#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel {

namespace equilibrium {


namespace {

constexpr double start_temperature = 3800.0;  // when the point gives none
constexpr double ln_1000 = 6.90775528;         // cutoff widening per step
constexpr double ln_1e4 = 9.2103404;           // a negligible species rises to 1e-4 of n
constexpr double widest_cutoff = 80.0;
constexpr int passes_without_trace = 50;
// Convergence tests on the corrections (double).
constexpr double species_tolerance = 5e-06;
constexpr double temperature_tolerance = 1e-4;

bool in_range(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Counts that the iteration indexes with must lie within their members; a point whose
// state does not fit is refused rather than read out of bounds.
const char* state_misfit() {
  if (!in_range(indx.npt, 1, max_points)) return "POINT NUMBER OUTSIDE 1 TO 8";
  if (!in_range(indx.nlm, 1, max_elements)) return "ELEMENT COUNT OUTSIDE 1 TO 20";
  if (!in_range(indx.ng, 0, max_gases) || !in_range(indx.nc, 0, max_condensed_entries - 1) ||
      indx.ngc != indx.ng + indx.nc || !in_range(indx.nspx, indx.ngc, max_species))
    return "SPECIES COUNTS INCONSISTENT";
  if (!in_range(indx.npr, 0, max_in_solution)) return "MORE THAN 45 CONDENSED SPECIES";
  if (indx.nlm + indx.npr + 2 > max_equations) return "MORE THAN 50 EQUATIONS";
  for (int i = 1; i <= indx.npr; ++i)
    if (!in_range(indx.jcond(i), indx.ng + 1, indx.ngc)) return "CONDENSED LIST INCONSISTENT";
  return nullptr;
}

void reset_working_values() {
  st = IterationState{};
  const double size = miscr.size_bn;
  st.cutoff = size;
  st.trace_cutoff = size + ln_1000;
  if (miscr.trace != 0.0) {
    st.trace_cutoff = -std::log(miscr.trace);
    if (st.trace_cutoff < size) st.trace_cutoff = size + one_tenth;
  }
  if (st.trace_cutoff > widest_cutoff) st.trace_cutoff = widest_cutoff;
  st.ion_cutoff = st.trace_cutoff + ln_1000;
  if (st.ion_cutoff > widest_cutoff) st.ion_cutoff = widest_cutoff;
  st.rise_limit = size - ln_1e4;
  st.max_iterations = passes_without_trace;
  if (miscr.trace != 0.0) st.max_iterations = passes_without_trace + indx.ngc / 2;
  st.max_settle_passes = 3 * indx.nlm;
  st.iteration_count = 0;
  st.refresh_cpsum = miscl.tp == 0;
}

void start_point() {
  reset_working_values();
  miscl.convg = 0;
  miscl.pderiv = 0;

  const bool temperature_given = miscr.tt != 0.0;
  if (!temperature_given) miscr.tt = start_temperature;
  if (indx.npr != 0 && (!temperature_given || miscr.tt == inpt.t(1) || miscl.tp)) phase_check_at_entry();

  miscr.tln = std::log(miscr.tt);
  if (miscl.vol) miscr.pp = miscr.rr * comp.enn * miscr.tt / miscr.vv;
  cphs();
  miscr.tm = std::log(miscr.pp / comp.enn);

  // The last point ended with fewer elements: gases of the dropped ones come back at the
  // presence threshold.
  if (misci.lsave != 0 && misci.lsave != indx.nlm) {
    for (int j = 1; j <= indx.ng; ++j) {
      for (int l = misci.lsave + 1; l <= indx.nlm; ++l) {
        if (l < 1 || miscr.a(l, j) == 0.0) continue;
        comp.en(j, point()) = std::exp(-st.cutoff);
        comp.enln(j) = -st.cutoff;
        break;
      }
    }
  }

  st.entry_elements = indx.nlm;
  st.trace_elements = miscl.ions ? indx.nlm - 1 : indx.nlm;
  for (int i = 1; i <= indx.nlm; ++i) st.names[i] = cdata.elmt(i).view();

  if (indx.npt == 1 && !miscl.shock && !miscl.short_bn && reporting()) {
    std::vector<io::Item> items;
    for (int i = 1; i <= indx.nlm; ++i) items.emplace_back(cdata.elmt(i).view());
    report("(/' POINT ITN',6X,'T',10X,4(A4,8X)/(18X,5(A4,8X)))", items);
  }
}

// The stop line is left to the caller when it will try the point once more.
void fail_point(bool final_attempt) {
  indx.npt = indx.npt - 1;
  miscr.tt = 0.0;
  if (final_attempt) report_failure(OutcomeKind::stopped, "(/' CALCULATIONS STOPPED AFTER POINT',I3,'(EQLBRM)')", {indx.npt});
}

void print_matrix() {
  if (miscl.convg)
    report(miscl.pderiv ? "(/' P DERIV MATRIX')" : "(/' T DERIV MATRIX')");
  else
    report("(/' ITERATION',I3,6X,'MATRIX ')", {st.iteration_count});
  const int n = misci.imat;
  for (int r = 1; r <= n; ++r) {
    std::vector<io::Item> row;
    for (int c = 1; c <= n + 1; ++c) row.emplace_back(miscr.g(r, c));
    report("(3X,5E15.6)", row);
  }
}

void print_solution() {
  std::vector<io::Item> names;
  for (int i = 1; i <= indx.nlm; ++i) names.emplace_back(st.names[i].view());
  report("(/' SOLUTION VECTOR',/,6x,5A15/8X,5A15)", names);
  std::vector<io::Item> values;
  for (int i = 1; i <= misci.imat; ++i) values.emplace_back(miscr.x(i));
  report("(3X,5E15.6)", values);
}

void print_step() {
  const int k = point();
  const int q1 = misci.iq1;
  if (st.step_factor != 1.0) {
    std::string_view by = std::abs(miscr.x(q1 + 1)) > std::abs(miscr.x(q1)) ? "TEMP" : "ENN";
    if (st.limiting_species != 0) by = cdata.prod(st.limiting_species).view();
    report("(/' AMBDA SET BY ',A16)", {by});
  }
  report("(/' T=',E15.8,' ENN=',E15.8,' ENNL=',E15.8,' PP=',E15.8,           /' LN P/N=',E15.8,' AMBDA=',E15.8)",
         {miscr.tt, comp.enn, comp.ennl, miscr.pp, miscr.tm, st.step_factor});
  if (miscl.vol) report("(' VOLUME=',E15.8,'CC/G')", {miscr.vv * 0.001});
  report("(/24X,'Nj',12X,'LN Nj',8X,'DEL LN Nj',6X,'H0j/RT',/,41X,           'S0j/R',10X,' G0j/RT',8X,' Gj/RT')");
  auto line = [k](int j) {
    report("(1X,A16,4E15.6,/35x,3E15.6)", {cdata.prod(j).view(), comp.en(j, k), comp.enln(j), comp.deln(j),
                                           therm.h0(j), therm.s(j), therm.h0(j) - therm.s(j), therm.mu(j)});
  };
  for (int j = 1; j <= indx.ng; ++j) line(j);
  for (int i = 1; i <= indx.npr; ++i) line(indx.jcond(i));
}

// Step factor: no major species changes by more than e^2 in one step, ln T and ln n by
// at most 0.4, and a negligible species rises at most to 1e-4 of the gas moles.
void step_control(double dlnt) {
  const double xq1 = miscr.x(misci.iq1);
  double big = 5.0 * std::max(std::abs(xq1), std::abs(dlnt));
  double small_factor = 1.0;
  int big_species = 0, small_species = 0;
  for (int j = 1; j <= indx.ng; ++j) {
    const double d = comp.deln(j);
    if (d <= 0.0) continue;
    if (comp.enln(j) - comp.ennl + miscr.size_bn <= 0.0) {
      const double s1 = std::abs(d - xq1);
      if (s1 >= st.rise_limit) {
        const double r = std::abs(-ln_1e4 - comp.enln(j) + comp.ennl) / s1;
        if (r < small_factor) {
          small_factor = r;
          small_species = j;
        }
      }
    } else if (d > big) {
      big = d;
      big_species = j;
    }
  }
  st.step_factor = 1.0;
  st.limiting_species = 0;
  if (big > 2.0) {
    st.step_factor = 2.0 / big;
    st.limiting_species = big_species;
  }
  if (small_factor <= st.step_factor) {
    st.step_factor = small_factor;
    st.limiting_species = small_species;
  }
}

// Applies the step to the composition, the temperature and n.
void apply_step(double dlnt) {
  const int k = point();
  const double lambda = st.step_factor;
  for (int j = 1; j <= indx.ng; ++j) comp.enln(j) = comp.enln(j) + lambda * comp.deln(j);
  prtout.totn(k) = 0.0;
  for (int j = 1; j <= indx.ng; ++j) {
    comp.en(j, k) = 0.0;
    if (comp.enln(j) - comp.ennl + st.cutoff > 0.0 && !contains_eliminated(j)) {
      comp.en(j, k) = std::exp(comp.enln(j));
      prtout.totn(k) = prtout.totn(k) + comp.en(j, k);
    }
  }
  admit_charged_species();
  comp.sumn = prtout.totn(k);
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    comp.en(j, k) = comp.en(j, k) + lambda * comp.deln(j);
    prtout.totn(k) = prtout.totn(k) + comp.en(j, k);
  }

  if (!miscl.tp) {
    miscr.tln = miscr.tln + lambda * dlnt;
    miscr.tt = std::exp(miscr.tln);
    st.refresh_cpsum = true;
    cphs();
  }
  if (miscl.vol) {
    comp.enn = comp.sumn;
    comp.ennl = std::log(comp.sumn);
    miscr.pp = miscr.rr * miscr.tt * comp.enn / miscr.vv;
  } else {
    comp.ennl = comp.ennl + lambda * miscr.x(misci.iq1);
    comp.enn = std::exp(comp.ennl);
  }
  miscr.tm = std::log(miscr.pp / comp.enn);
}

// The iteration limit: fail, or once per call try again without the condensed species.
Next iteration_limit() {
  report_failure(OutcomeKind::iteration_limit,
                 "(/,I4,' ITERATIONS DID NOT SATISFY CONVERGENCE',/,15x,             ' REQUIREMENTS FOR THE POINT',I5,' (EQLBRM)')",
                 {st.max_iterations, indx.npt});
  if (indx.nc == 0) return Next::fail;
  // One condensed species, just added, and a gas that ran away to nothing: graphite added
  // beside the heavy hydrocarbons of a gas-only point drives the gas moles down step by
  // step. A fresh gas phase beside the species converges as the species inserted from the
  // start does; when the limit comes again, the species goes as well.
  if (indx.npr == 1 && indx.jcond(1) == st.last_inserted && comp.enn <= single_1e_4 && !st.gas_reseeded &&
      !st.limit_met) {
    st.gas_reseeded = true;
    report("(/' TRY A FRESH GAS PHASE BESIDE ',A16,'(EQLBRM)')", {cdata.prod(indx.jcond(1)).view()});
    reseed_gas_phase();
    miscl.convg = 0;
    st.iteration_count = -1;
    return Next::pass;
  }
  if (st.limit_met) return Next::fail;
  st.limit_met = true;
  if (miscl.hp && indx.npt == 1 && miscr.tt <= 100.0) {
    low_temperature_message();
    return Next::fail;
  }
  if (indx.npr == 1 && comp.enn <= single_1e_4) return restart_gas_phase();
  Next next = Next::fail;
  restart_without_negative(next);
  return next;
}

// The trace test: the element potentials must have settled as well.
bool potentials_settled() {
  double tem = 0.0;
  if (st.iteration_count == 1) {
    tem = 1.0;  // the first iteration only saves them
  } else {
    const int last = std::min(st.trace_elements, indx.nlm);
    for (int i = 1; i <= last; ++i) {
      if (i == st.singular_variable) continue;
      tem = 0.0;
      if (miscr.x(i) != 0.0) {
        tem = std::abs((st.saved_potentials[i] - miscr.x(i)) / miscr.x(i));
        if (tem > potential_tolerance) break;
      }
    }
  }
  for (int i = 1; i <= indx.nlm; ++i) st.saved_potentials[i] = miscr.x(i);
  return tem <= potential_tolerance;
}

// Every element with a total of its own is balanced within the tolerance. Each element's
// sum runs in species order over the species present (the others add exact zeros), the
// elements' sums side by side.
bool elements_balanced(double tolerance) {
  const int k = point();
  const int m = indx.nlm;
  int present[max_species];
  const int count = present_gases(&comp.en(1, k), indx.ngc, present);
  double sum[max_elements + 1];
  for (int i = 1; i <= m; ++i) sum[i] = 0.0;
  for (int t = 0; t < count; ++t) {
    const int j = present[t];
    const double nj = comp.en(j, k);
    const double* aj = &miscr.a(1, j);
    for (int i = 1; i <= m; ++i) sum[i] = sum[i] + nj * aj[i - 1];
  }
  for (int i = 1; i <= m; ++i) {
    if (std::abs(miscr.b0(i)) < single_1e_6) continue;
    if (std::abs(miscr.b0(i) - sum[i]) > tolerance) return false;
  }
  return true;
}

// Beside condensed species the tests above weigh the gas by its share of all moles: a gas
// of a few percent (the vapour and argon over ice) would pass with its fractions still
// moving by tenths of themselves, and with an element out of balance by more than its
// trace gases hold. Its own corrections and the balances are held to the same tolerances
// against the gas alone, down to the share at which the report warns that the gas is too
// small for its results.
bool gas_settled(double totn) {
  if (indx.npr == 0 || comp.enn >= totn || comp.enn < single_1e_4 * totn) return true;
  const int k = point();
  if (std::abs(miscr.x(misci.iq1)) > total_moles_tolerance) return false;
  // A gas still rising is weighed at the amount its whole correction gives, not at the
  // part of it the step factor let through: vapour over ice warmed by 70 K rises 1400-fold.
  for (int j = 1; j <= indx.ng; ++j) {
    const double rise = comp.deln(j) > 0.0 ? std::exp(std::fmin(comp.deln(j), widest_cutoff)) : 1.0;
    if (std::abs(comp.deln(j)) * comp.en(j, k) * rise / comp.enn > species_tolerance) return false;
  }
  return elements_balanced(inpt.bcheck * comp.enn / totn);
}

// The corrections of the gases' ln moles. Each species sums its atoms times the element
// potentials in element order, as one dot product would; the species run innermost so
// that the loops run across species.
VOREL_WIDE_VECTORS
void gas_corrections(double dlnt, double dlnn) {
  const int ng = indx.ng;
  const int m = indx.nlm;
  const int e0 = st.entry_elements;
  const double* atoms = miscr.a.data();
  const double* mu = therm.mu.data();
  const double* h0 = therm.h0.data();
  double* deln = comp.deln.data();
  double sum[max_gases];
  for (int j = 0; j < ng; ++j) sum[j] = 0.0;
  for (int i = 0; i < m; ++i) {
    const double xi = miscr.x(i + 1);
    const double* ai = atoms + i;
    for (int j = 0; j < ng; ++j) sum[j] = sum[j] + ai[max_elements * j] * xi;
  }
  for (int j = 0; j < ng; ++j) deln[j] = -mu[j] + h0[j] * dlnt + dlnn + sum[j];
  const double ep = st.electron_potential;
  if (ep != 0.0) {
    const double* ae = atoms + (e0 - 1);
    for (int j = 0; j < ng; ++j) deln[j] = deln[j] + ae[max_elements * j] * ep;
  }
  if (e0 > m)
    for (int j = 1; j <= ng; ++j)
      if (contains_eliminated(j)) comp.deln(j) = 0.0;
}

Next convergence_tests(double dlnt) {
  const int k = point();
  const double totn = prtout.totn(k);
  if (std::abs(miscr.x(misci.iq1) * comp.enn / totn) > total_moles_tolerance) return Next::pass;
  for (int j = 1; j <= indx.ng; ++j)
    if (std::abs(comp.deln(j)) * comp.en(j, k) / totn > species_tolerance) return Next::pass;
  if (std::abs(dlnt) > temperature_tolerance) return Next::pass;
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    if (std::abs(comp.deln(j) / totn) > species_tolerance) return Next::pass;
    if (comp.en(j, k) < 0.0) return Next::negative_moles;
  }
  if (!elements_balanced(inpt.bcheck)) return Next::pass;
  if (!gas_settled(totn)) return Next::pass;
  if (miscr.trace != 0.0) {
    st.cutoff = st.trace_cutoff;
    if (!potentials_settled()) return Next::pass;
  }
  if (miscl.ions) return charge_balance();
  return Next::converged;
}

}  // namespace

int point() { return indx.npt; }

bool debugging() { return miscl.debug(indx.npt) != 0 && reporting(); }

// One Newton pass: matrix, solve, corrections, step, tests. Once converged the same pass
// solves the derivative systems instead.
Next newton_pass() {
  const int k = point();
  if (st.refresh_cpsum) {
    // An absent gas adds an exact zero: the sum runs over the present ones only.
    const int ng = indx.ng;
    const double* en = &comp.en(1, k);
    int present[max_gases];
    const int count = present_gases(en, ng, present);
    double sum = 0.0;
    for (int t = 0; t < count; ++t) sum = sum + comp.en(present[t], k) * therm.cp(present[t]);
    for (int i = 1; i <= indx.npr; ++i) sum = sum + comp.en(indx.jcond(i), k) * therm.cp(indx.jcond(i));
    therm.cpsum = sum;
    if (indx.npr != 0) st.refresh_cpsum = false;
  }
  st.iteration_count = st.iteration_count + 1;
  matrix();
  if (misci.imat < 1) return Next::fail;  // the system does not fit (guarded at entry)
  if (miscl.convg) misci.imat = misci.imat - 1;
  if (debugging()) print_matrix();
  misci.msing = 0;
  gauss();
  if (misci.msing != 0) return miscl.convg ? Next::derivative_singular : Next::singular;
  if (debugging()) print_solution();
  if (miscl.convg) return miscl.pderiv ? pressure_derivatives() : temperature_derivatives();

  // Corrections by kind of point.
  auto& x = miscr.x;
  const int q1 = misci.iq1;
  const int q2 = q1 + 1;
  double dlnt = 0.0, dlnn = 0.0;
  if (!miscl.vol) {
    if (!miscl.tp) {
      dlnt = x(q2);
    } else {
      x(q2) = 0.0;
    }
    dlnn = x(q1);
  } else if (!miscl.tp) {
    dlnt = x(q1);
    x(q2) = dlnt;
    x(q1) = 0.0;
    dlnn = -dlnt;
  } else {
    x(q1) = 0.0;
    x(q2) = 0.0;
  }

  gas_corrections(dlnt, dlnn);
  for (int i = 1; i <= indx.npr; ++i) comp.deln(indx.jcond(i)) = x(indx.nlm + i);

  step_control(dlnt);
  apply_step(dlnt);
  if (debugging()) print_step();

  if (drop_unneeded_electron()) return Next::pass;
  if (st.iteration_count > st.max_iterations) return iteration_limit();
  return convergence_tests(dlnt);
}

// The trace line of a converged pass, after the header when the components changed.
void print_trace() {
  if (miscl.shock || miscl.short_bn || !reporting()) return;
  if (st.header_due) {
    std::vector<io::Item> names;
    for (int i = 1; i <= indx.nlm; ++i) names.emplace_back(st.names[i].view());
    report("(/' POINT ITN',6X,'T',10X,4A12/(18X,5A12))", names);
    st.header_due = false;
  }
  std::vector<io::Item> items{indx.npt, st.iteration_count, miscr.tt};
  for (int i = 1; i <= indx.nlm; ++i) items.emplace_back(miscr.x(i));
  report("(I4,I5,5F12.3,/(12X,5F12.3))", items);
}

void solve_point(bool final_attempt) {
  // A second attempt at the same point replaces the first one in the run's outcome.
  const PointRecord record(indx.ip, indx.it, miscr.tt, miscr.pp, miscr.oxfl, indx.npt, miscr.tt);
  if (const char* misfit = state_misfit()) {
    report_failure(OutcomeKind::unsolvable_state, "(/' POINT',I3,' CANNOT BE SOLVED: ',A,' (EQLBRM)')",
                   {indx.npt, misfit});
    indx.npt = indx.npt - 1;
    miscr.tt = 0.0;
    misci.lsave = indx.nlm;
    return;
  }
  start_point();

  Next next = Next::pass;
  // Every way back to a pass is bounded (iteration limit, converged passes, singular
  // systems); the guard only keeps a corrupted state from looping for ever.
  for (long steps = 0; next != Next::done; ++steps) {
    if (steps > 1000000) next = Next::fail;
    switch (next) {
      case Next::pass: next = newton_pass(); break;
      case Next::converged: next = converged_handling(); break;
      case Next::negative_moles: next = remove_negative_moles(); break;
      case Next::singular: next = singular_while_iterating(); break;
      case Next::derivative_singular: next = derivative_singular(); break;
      case Next::results: next = final_results(); break;
      case Next::fail:
        fail_point(final_attempt);
        next = Next::done;
        break;
      case Next::done: break;
    }
  }

  misci.lsave = indx.nlm;
  indx.nlm = st.entry_elements;
  if (indx.npr != 0) miscl.gonly = 0;
}

}  // namespace equilibrium

void eqlbrm() { equilibrium::solve_point(true); }

}  // namespace vorel
