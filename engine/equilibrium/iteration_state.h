// Working values of one equilibrium call, shared by the pieces of eqlbrm: the Newton
// loop, the condensed-species handling, the component basis, the charged species and the
// point results. Private to engine/equilibrium; reset at every call.
#pragma once

#include <string_view>

#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

// Declared sizes of the members the iteration indexes.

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

// The working values live in the engine workspace; st is the iteration's name for them.
inline IterationState& st = workspace.iteration;

// Common checks.
bool debugging();               // miscl.debug(point) with the report written
bool last_is_electron();        // the last active element is the electron "E"
int point();                    // indx.npt, the column of the point

// Species j has an element that dropped out: one above the active count, up to the count
// at entry. (Asked for every gas in every pass, hence here.)
inline bool contains_eliminated(int j) {
  for (int l = indx.nlm + 1; l <= st.entry_elements; ++l)
    if (miscr.a(l, j) != 0.0) return true;
  return false;
}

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
bool restart_without_negative(Next& next);
Next remove_with_fresh_gas(int j);
void reseed_gas_phase();
Next singular_while_iterating();
void low_temperature_message();

// The condensed phases of a point with hardly any gas checked against the pressure
// (gas_saturation.cpp); true when one left (next is then set).
bool gas_over_pressure(Next& next);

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
