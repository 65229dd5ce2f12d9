// Working values of one equilibrium call, shared by the pieces of eqlbrm: the Newton
// loop, the condensed-species handling, the component basis, the charged species and the
// point results. Private to engine/equilibrium; reset at every call.
#pragma once

#include <string_view>

#include "state/blocks.h"

namespace vorel::equilibrium {

// Declared sizes of the members the iteration indexes.
constexpr int max_elements = 20;     // miscr.a rows, miscr.b0, trnp.jcm, indx.jx
constexpr int max_species = 600;     // species arrays
constexpr int max_gases = 500;       // therm.coef
constexpr int max_condensed = 300;   // therm.cft, therm.temp, indx.ifz
constexpr int max_in_solution = 45;  // indx.jcond
constexpr int max_order = 50;        // rows of miscr.g, miscr.x
constexpr int max_points = 8;        // columns of comp.en and prtout

// Where the iteration goes next.
enum class Next {
  pass,                 // one more Newton pass (also the derivative passes once converged)
  converged,            // the convergence tests held: the converged handling
  negative_moles,       // a condensed species went negative: its removal
  singular,             // singular Newton system while iterating
  derivative_singular,  // singular derivative system
  results,              // the derivatives are done: the final results
  fail,                 // the point is dropped
  done,                 // return to the caller
};

struct IterationState {
  double cutoff;        // a gas is present while ln(n_j/n) > -cutoff
  double trace_cutoff;  // the cutoff once trace tests begin
  double ion_cutoff;    // presence threshold of charged species
  double rise_limit;    // rate above which a negligible species limits the step
  int max_iterations;
  int max_settle_passes;
  int iteration_count;  // -1 after every change of the condensed set
  bool refresh_cpsum;   // therm.cpsum is recomputed before the next matrix
  double step_factor;
  int limiting_species;             // species that limited the step (0: n or T)
  double saved_potentials[max_elements + 1];  // element potentials of the last trace test

  int settle_passes;      // converged passes
  int last_inserted;      // condensed species inserted last
  int singular_removed;   // removed to cure a singular system: never re-inserted
  int last_switched;      // condensed species switched last to another phase
  int singular_count;     // singular systems met
  int singular_variable;  // the last singular variable
  bool reduced_set;       // a reduced component set is in use
  int first_eliminated;   // first eliminated element (0: none)
  bool components_changed;
  bool limit_met;         // the iteration limit was met once already

  double electron_potential;  // carried while the electron element is eliminated
  int entry_elements;         // indx.nlm at entry, restored at exit (the electron's index)
  int trace_elements;         // elements whose potentials the trace test compares

  bool header_due;        // the components changed since the last trace header
  bool pair_merged;       // a held solid-liquid pair runs the derivatives as one phase
  double solid_own_moles; // the held solid's moles before the merge

  Text<12> names[max_elements + 1];  // component names of the trace (at first the symbols)
};

extern IterationState st;

// Common checks.
bool debugging();               // miscl.debug(point) with the report written
bool last_is_electron();        // the last active element is the electron "E"
bool contains_eliminated(int j);  // species j has an element that dropped out
int point();                    // indx.npt, the column of the point

// The Newton loop and its exits (eqlbrm.cpp). solve_point is eqlbrm; unless it is the
// final attempt at the point, a failure leaves the "CALCULATIONS STOPPED" line unwritten.
void solve_point(bool final_attempt);
Next newton_pass();
void print_trace();

// Condensed species, singular systems (condensed_species.cpp).
void phase_check_at_entry();
Next converged_handling();
Next remove_negative_moles();
Next remove_condensed(int j);
Next restart_gas_phase();
Next singular_while_iterating();
void low_temperature_message();

// Components (components.cpp).
void choose_components(bool after_singular);

// Charged species (ions.cpp).
void admit_charged_species();
bool drop_unneeded_electron();
Next charge_balance();

// Derivatives and results (point_results.cpp).
void form_entropy();
void merge_held_pair();
Next temperature_derivatives();
Next pressure_derivatives();
Next derivative_singular();
Next final_results();

}  // namespace vorel::equilibrium
