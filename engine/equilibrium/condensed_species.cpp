// Which condensed species take part in the equilibrium of a point: their phases checked
// against the temperature, removal of species whose moles turn negative, insertion of the
// species that lowers the free energy most, phase changes with a solid and its liquid held
// together at the melting point, the recovery from singular Newton systems and the
// restart of the gas phase.
#include <cmath>

#include "equilibrium/cphs.h"
#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

namespace {

constexpr int entry_scan = 9;         // phases looked at when a point starts
constexpr int convergence_scan = 20;  // phases looked at once converged
constexpr double transition_margin = 50.0;  // K around a range where a pair is held
constexpr double below_highest_limit = 10.0;
constexpr double beyond_last_limit = 1.2;
constexpr double lowest_insertable_moles = 1000.0;
constexpr int max_singular_systems = 8;

void restart_counts() {
  miscl.convg = 0;
  st.iteration_count = -1;
  if (miscl.tp) st.refresh_cpsum = false;
}

// Condensed entry jc belongs to the substance whose entries start at the returned one.
int first_entry_of_substance(int jc) {
  const int z = indx.ifz(jc);
  return (z >= 1 && z <= jc) ? jc - z + 1 : jc;
}

// The first entry of jc's substance, over at most `scan` entries from its first, whose
// range reaches T (T <= upper limit); 0 when none does. `last` is the last entry looked at.
int entry_reaching_t(int jc, int scan, int& last) {
  int kc = first_entry_of_substance(jc);
  last = kc;
  for (int n = 1; n <= scan; ++n) {
    last = kc;
    if (miscr.tt <= therm.temp(2, kc)) return kc;
    const int next = kc + 1;
    if (next > indx.nc || next > max_condensed_entries || indx.ifz(next) <= indx.ifz(kc)) return 0;
    kc = next;
  }
  return 0;
}

void drop_from_list(int position) {
  for (int i = position; i < indx.npr; ++i) indx.jcond(i) = indx.jcond(i + 1);
  indx.npr = indx.npr - 1;
}

int position_in_list(int j) {
  for (int i = 1; i <= indx.npr; ++i)
    if (indx.jcond(i) == j) return i;
  return 0;
}

// Room for one more condensed species: the list and the Newton system must still fit.
bool room_for_one_more(int j) {
  if (indx.npr + 1 > max_in_solution) {
    report_failure(OutcomeKind::storage, "(/' CANNOT ADD ',A,': MORE THAN',I3,' CONDENSED SPECIES (EQLBRM)')",
                   {cdata.prod(j).trimmed(), max_in_solution});
    return false;
  }
  if (indx.nlm + indx.npr + 1 + 2 > max_equations) {
    report_failure(OutcomeKind::storage, "(/' CANNOT ADD ',A,': MORE THAN',I3,' EQUATIONS (EQLBRM)')",
                   {cdata.prod(j).trimmed(), max_equations});
    return false;
  }
  return true;
}

// Places j first in the condensed list.
void insert_first(int j) {
  for (int i = indx.npr; i >= 1; --i) indx.jcond(i + 1) = indx.jcond(i);
  indx.jcond(1) = j;
  indx.npr = indx.npr + 1;
  st.last_inserted = j;
  if (!miscl.short_bn) report("(' ADD ',A16)", {cdata.prod(j).view()});
}

void print_phase_change(int from, int to) {
  if (!(cdata.prod(from) == cdata.prod(to)) && !miscl.short_bn)
    report("(' PHASE CHANGE, REPLACE ',A16,'WITH ',A16)", {cdata.prod(from).view(), cdata.prod(to).view()});
}

// Phase changes at a converged point whose temperature is not fixed; true when the list
// changed (next is then set).
bool phase_changes(Next& next) {
  const int k = point();
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    if (misci.jsol != 0 && (j == misci.jsol || j == misci.jliq)) continue;
    const int jc = j - indx.ng;
    int last = jc;
    const int found = entry_reaching_t(jc, convergence_scan, last);
    if (found == 0) {
      if (miscr.tt > beyond_last_limit * therm.temp(2, last)) {
        next = remove_condensed(j);
        return true;
      }
      continue;
    }
    if (found == jc) continue;
    const int nj = indx.ng + found;
    const int step = found - jc;
    const bool neighbour = step == 1 || step == -1;
    const bool near = therm.temp(1, jc) - transition_margin <= miscr.tt &&
                      miscr.tt <= therm.temp(2, jc) + transition_margin;
    if (neighbour && !(cdata.prod(nj) == cdata.prod(j)) && (nj == st.last_switched || near) &&
        room_for_one_more(nj)) {
      // Hold both phases at the transition, each with half of the moles.
      miscr.tt = step > 0 ? therm.temp(2, jc) : therm.temp(1, jc);
      miscr.tln = std::log(miscr.tt);
      comp.en(j, k) = 0.5 * comp.en(j, k);
      comp.en(nj, k) = comp.en(j, k);
      misci.jsol = j < nj ? j : nj;
      misci.jliq = misci.jsol + 1;
      insert_first(nj);
    } else {
      indx.jcond(i) = nj;
      comp.en(nj, k) = comp.en(j, k);
      comp.en(j, k) = 0.0;
      st.last_switched = j;
      print_phase_change(j, nj);
    }
    miscl.convg = 0;
    st.iteration_count = -1;
    next = Next::pass;
    return true;
  }
  return false;
}

// The insertion test; true when a species was inserted or the point fails (next set).
bool insertion_test(Next& next) {
  const int k = point();
  const bool debug = debugging();
  double most_negative = 0.0;
  int chosen = 0;
  bool removed_was_negative = false;
  for (int jc = 1; jc <= indx.nc; ++jc) {
    const int j = indx.ng + jc;
    if (comp.en(j, k) > 0.0) continue;
    const double t1 = therm.temp(1, jc), t2 = therm.temp(2, jc);
    const bool admits = (t1 < miscr.tt && miscr.tt <= t2) || (t1 == therm.tg(1) && miscr.tt <= t2);
    if (!admits) continue;
    if (debug) report("(/1X,A15,2F10.3,3X,E15.7)", {cdata.prod(j).view(), t1, t2, comp.en(j, k)});
    double sum = 0.0;
    for (int i = 1; i <= indx.nlm; ++i) sum = sum + miscr.a(i, j) * miscr.x(i);
    const double dg = (therm.h0(j) - therm.s(j) - sum) / therm.mw(j);
    if (j == st.singular_removed) {
      removed_was_negative = dg < 0.0;
    } else if (dg < most_negative) {
      most_negative = dg;
      chosen = j;
    }
    if (debug)
      report("(' [G0j-SUM(Aij*PIi)]/Mj =',E15.7,9X,'MAX NEG DELTA G =',          E15.7)", {dg, most_negative});
  }
  if (chosen != 0) {
    if (!room_for_one_more(chosen)) return false;
    insert_first(chosen);
    restart_counts();
    next = Next::pass;
    return true;
  }
  if (removed_was_negative) {
    report("(/' REINSERTION OF ',A16,' LIKELY TO CAUSE SINGULARITY,',          '(EQLBRM)')",
           {cdata.prod(st.singular_removed).view()});
    next = Next::fail;
    return true;
  }
  return false;
}

// Steps after the negative-moles check: refresh at the converged temperature, phase
// changes, insertion; then the derivative passes.
Next settle_condensed() {
  if (indx.nc != 0) {
    cphs();
    allcon();
  } else if (miscl.tp) {
    cphs();
  }
  st.refresh_cpsum = true;

  Next next = Next::pass;
  if (indx.npr != 0 && gas_over_pressure(next)) return next;
  if (indx.npr != 0 && !miscl.tp && phase_changes(next)) return next;
  if (indx.nc != 0 && insertion_test(next)) return next;
  if (misci.jsol != 0) merge_held_pair();
  return Next::pass;  // the derivative passes (miscl.convg is set)
}

}  // namespace

void low_temperature_message() {
  report_failure(OutcomeKind::insert_needed,
                 "(/' LOW TEMPERATURE IMPLIES A CONDENSED SPECIES SHOULD HA',        'VE BEEN INSERTED,',                                              /' RESTART WITH insert DATASET (EQLBRM)')");
}

// At entry: every condensed species in the solution takes the phase that reaches T.
void phase_check_at_entry() {
  const int k = point();
  // Each restart sets T below a substance's highest limit, which that substance reaches;
  // the bound only guards against ranges that are not in increasing order.
  for (int restarts = 0; restarts <= max_in_solution * 2; ++restarts) {
    bool restart = false;
    int i = 1;
    while (i <= indx.npr) {
      const int j = indx.jcond(i);
      const int jc = j - indx.ng;
      int last = jc;
      const int found = entry_reaching_t(jc, entry_scan, last);
      if (found != 0) {
        if (found != jc) {
          const int nj = indx.ng + found;
          indx.jcond(i) = nj;
          comp.en(nj, k) = comp.en(j, k);
          comp.en(j, k) = 0.0;
          print_phase_change(j, nj);
        }
        ++i;
      } else if (miscl.tp) {
        comp.en(j, k) = 0.0;
        comp.enln(j) = 0.0;
        comp.deln(j) = 0.0;
        drop_from_list(i);
      } else {
        miscr.tt = therm.temp(2, last) - below_highest_limit;
        restart = true;
        break;
      }
    }
    if (!restart) return;
  }
}

// Converged handling: entropy check, converged-pass limit, trace, then the condensed set.
Next converged_handling() {
  form_entropy();
  const int k = point();
  if (miscl.sp) {
    const double d = prtout.ssum(k) - miscr.s0;
    if (debugging()) report("(/' DELTA S/R =',E15.8)", {d});
    if (std::abs(d) > entropy_tolerance) return Next::pass;
  }
  miscl.convg = 1;

  st.settle_passes = st.settle_passes + 1;
  if (st.settle_passes > st.max_settle_passes) {
    report_failure(OutcomeKind::condensed_set,
                   "(/,I3,' CONVERGENCES FAILED TO ESTABLISH SET OF CONDENSED',        ' SPECIES (EQLBRM)')",
                   {st.max_settle_passes});
    return Next::fail;
  }
  print_trace();
  if (!miscl.tp && !miscl.shock && indx.npr == 0 && miscr.tt <= 0.2 * therm.tg(1)) {
    low_temperature_message();
    return Next::fail;
  }
  return remove_negative_moles();
}

// The condensed species whose moles are not above 0 (smallest n*Cp, a later one on a tie)
// leaves the solution; otherwise the condensed set is settled further.
Next remove_negative_moles() {
  const int k = point();
  double smallest = 0.0;
  int j = 0;
  for (int i = 1; i <= indx.npr; ++i) {
    const int jj = indx.jcond(i);
    const double v = comp.en(jj, k) * therm.cp(jj);
    if (v <= smallest) {
      smallest = v;
      j = jj;
    }
  }
  // Reached from the convergence tests without a converged pass: iterate on.
  if (j == 0) return miscl.convg ? settle_condensed() : Next::pass;
  if (j == misci.jsol || j == misci.jliq) {
    misci.jsol = 0;
    misci.jliq = 0;
  }
  return remove_condensed(j);
}

Next remove_condensed(int j) {
  const int k = point();
  comp.en(j, k) = 0.0;
  comp.enln(j) = 0.0;
  comp.deln(j) = 0.0;
  const int position = position_in_list(j);
  if (position != 0) drop_from_list(position);
  if (!miscl.short_bn) report("(' REMOVE ',A16)", {cdata.prod(j).view()});
  bool component = false;
  for (int i = 1; i <= indx.nlm; ++i)
    if (trnp.jcm(i) == j) component = true;
  if (component) choose_components(false);
  restart_counts();
  return Next::pass;
}

// The iteration limit with a condensed species whose moles have run negative: the state
// with that phase has no solution (a liquid inserted above its boiling point feeds a gas
// that grows without end), and the corrections never became small enough for the
// negative-moles test. Start the gas phase afresh without it; false when none is negative.
bool restart_without_negative(Next& next) {
  const int k = point();
  int j = 0;
  for (int i = 1; i <= indx.npr; ++i) {
    const int jj = indx.jcond(i);
    if (comp.en(jj, k) < 0.0 && (j == 0 || comp.en(jj, k) * therm.cp(jj) <= comp.en(j, k) * therm.cp(j))) j = jj;
  }
  if (j == 0) return false;
  report("(/' TRY REMOVING CONDENSED SPECIES (EQLBRM)')");
  next = remove_with_fresh_gas(j);
  return true;
}

// Condensed species j leaves (a held pair it belongs to ends first) and the gas phase
// starts afresh.
Next remove_with_fresh_gas(int j) {
  if (j == misci.jsol || j == misci.jliq) {
    misci.jsol = 0;
    misci.jliq = 0;
  }
  reseed_gas_phase();
  return remove_condensed(j);
}

// The iteration limit with one condensed species and hardly any gas: start the gas phase
// afresh without it.
Next restart_gas_phase() {
  report("(/' TRY REMOVING CONDENSED SPECIES (EQLBRM)')");
  reseed_gas_phase();
  return remove_condensed(indx.jcond(1));
}

// A gas phase of 0.1 kmol shared evenly by the gases.
void reseed_gas_phase() {
  const int k = point();
  comp.enn = one_tenth;
  comp.ennl = ln_one_tenth;
  comp.sumn = one_tenth;
  if (indx.ng > 0) {
    const double each = one_tenth / indx.ng;
    const double ln_each = std::log(each);
    for (int j = 1; j <= indx.ng; ++j) {
      comp.en(j, k) = each;
      comp.enln(j) = ln_each;
    }
  }
}

Next singular_while_iterating() {
  const int k = point();
  const int msing = misci.msing;
  report_failure(OutcomeKind::singular_matrix,
                 "(/' SINGULAR MATRIX, ITERATION',I3,'  VARIABLE',I3,                '(EQLBRM)')",
                 {st.iteration_count, msing});
  st.singular_variable = msing;
  st.singular_count = st.singular_count + 1;
  if (st.singular_count > max_singular_systems) return Next::fail;
  st.trace_cutoff = 80.0;
  st.cutoff = 80.0;

  const int nlm = indx.nlm;
  if (msing > nlm && st.iteration_count <= 0 && indx.npr >= 2 && st.last_inserted > 0) {
    // A fresh insertion made the system singular: drop the smallest condensed species
    // that shares an element with it.
    const int li = st.last_inserted;
    double least = lowest_insertable_moles;
    int victim = 0;
    for (int i = 1; i <= indx.npr; ++i) {
      const int j = indx.jcond(i);
      if (j == li) continue;
      bool shares = false;
      for (int l = 1; l <= nlm; ++l)
        if (miscr.a(l, j) != 0.0 && miscr.a(l, li) != 0.0) shares = true;
      if (shares && comp.en(j, k) <= least) {
        least = comp.en(j, k);
        victim = j;
      }
    }
    if (victim == 0) return Next::fail;
    report("(/' TRY REMOVING CONDENSED SPECIES (EQLBRM)')");
    return remove_condensed(victim);
  }
  if (miscl.hp && indx.npt == 1 && indx.nc != 0 && miscr.tt <= 100.0) {
    low_temperature_message();
    return Next::fail;
  }
  if (st.singular_count >= 3 && msing < misci.iq1) {
    if (msing <= nlm) {
      if (st.reduced_set) {
        if (nlm < st.first_eliminated || nlm <= 1) return Next::fail;
        report_warning(OutcomeKind::reduced_components, "(/' WARNING!! POINT',I3,                                           ' USES A REDUCED SET OF COMPONENTS',/                            ' SPECIES CONTAINING THE ELIMINATED COMPONENT ARE OMITTED.'       ,/                                                            ' IT MAY BE NECESSARY TO RERUN WITH INSERTED CONDENSED SPECIES'   ,/' CONTAINING COMPONENT ',A8,'(EQLBRM)')",
               {indx.npt, st.names[nlm].view()});
        indx.nlm = nlm - 1;
        return Next::pass;
      }
      choose_components(true);
      return Next::pass;
    }
    const int j = indx.jcond(msing - nlm);
    if (j != st.singular_removed) {
      st.singular_removed = j;
      return remove_condensed(j);
    }
  }
  // Give every absent gas a small amount and try again.
  const bool skip_charged = miscl.ions && !last_is_electron();
  for (int j = 1; j <= indx.ng; ++j) {
    if (comp.en(j, k) != 0.0) continue;
    if (skip_charged && miscr.a(st.entry_elements, j) != 0.0) continue;
    comp.en(j, k) = single_1e_6;
    comp.enln(j) = ln_single_1e_6;
  }
  return Next::pass;
}

}  // namespace vorel::equilibrium
