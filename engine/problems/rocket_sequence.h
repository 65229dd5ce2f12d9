// The pieces of the rocket sequence shared by its files: rocket.cpp (the loops, the
// chamber and the throat), rocket_exits.cpp (the exit points, the area-ratio iteration,
// the pages and the frozen pass), finite_area_combustor.cpp (the combustor iteration).
// The working values of the call (RocketCall) are passed to each step.
#pragma once

#include "state/arrays.h"

namespace vorel::rocket_sequence {

// The working values of one call of rocket, made fresh by it and handed to every step of
// the sequence: the column roles and the plot rows for the whole call, and what the
// chamber and throat, the exit points, the finite-area combustor and the frozen expansion
// hand on to each other between the columns of one chamber pressure. Whether column nfz
// holds a frozen composition is not among them: frozen() reads it, also when called on
// its own, so it stays in the workspace (workspace.frozen).
struct RocketCall {
  // Column roles: the column whose entropy starts the expansion, the last chamber-type
  // point index and the throat column (1, 1, 2; a finite-area combustor makes them 2, 2, 3).
  Int entropy_column;
  Int last_chamber_point;
  Int throat_column;
  Flag equilibrium_input;  // miscl.eql as the input set it
  Int case_row;            // plot row at entry, then the start row of the next chamber pressure
  Int pressure_row;        // plot row at the start of this chamber pressure
  Real pinf;               // infinite-area chamber pressure, bar
  Int point;               // point index: chamber, throat, assigned pressure ratios, area ratios

  // The throat search.
  Int corrections_left;
  Real p_before;           // pressure before the last correction, bar
  Real melting_t;          // temperature at which a solid-liquid pair was last seen (0: none)
  Int condensed_at_correction;
  Real search_step;        // pressure step of the discontinuity search, bar
  Flag discontinuity;      // the throat was placed at a phase change
  Real usq;                // u**2 of the current column, m2/s2
  Real ln_throat_ratio;    // ln(Pinf/Pt) of the accepted throat
  Real cp_frozen;          // therm.cpsum of the equilibrium column nfz

  // Area-ratio points.
  Int area_iterations;     // 0: no area point under way
  Flag subsonic;           // the area point under way is subsonic
  Real eps;                // assigned area ratio
  Real ln_eps;
  Real e;                  // estimate of ln(Pinf/P)
  Real de;                 // its last correction
  Real slope;              // d ln(Pinf/P) / d ln(A/At) of the last correction
  Real ln_aeat;            // ln(A/At) of the last correction
  Int isub;                // subsonic index
  Int isup_frozen;         // supersonic index after the freezing column
  Int isup_floor;          // supersonic index above which estimates may extrapolate

  // The finite-area combustor (per chamber pressure).
  Real pinj_assigned;      // injector pressure of the input, Pa
  Real pinj_computed;      // injector pressure the combustor-end flow implies, Pa
  Real ratio_ac;           // estimate of Pinf/Pinj from the contraction ratio
  Real ratio_ac_before;    // its previous value
  Real acat_before;        // the previous contraction ratio
  Int combustor_passes;    // passes of the combustor iteration, from 1
  Flag combustor_converged;
};

// What the column loop does next.
enum class Next {
  compute,        // compute column indx.npt at miscr.pp (eqlbrm, or frozen)
  throat_setup,   // the chamber is accepted: set up the throat from it
  accepted,       // a column is accepted: its transport properties, then the next point
  next_point,     // choose the next point (after a dropped column, or in a new pass)
  sequence_end,   // no point remains: write the last page
  stopped,        // a column failed: write the page so far, the chamber pressure ends
  frozen_pass,    // the equilibrium pass is over: run the frozen pass
  pressure_done,  // this chamber pressure is finished
  case_done,      // the case ends at once (a finite-area input that cannot be used)
};

// rocket.cpp
Next throat_setup(RocketCall& call, bool after_chamber);
void transport_hook();

// rocket_exits.cpp
Next column_accepted(RocketCall& call);
Next choose_next_point(RocketCall& call);
Next exit_column(RocketCall& call);
Next area_point_failed(RocketCall& call);
Next end_of_sequence(RocketCall& call, bool stopped);
Next start_frozen_pass(RocketCall& call);
Real area_ratio_of_column(const RocketCall& call);

// finite_area_combustor.cpp
bool combustor_preparation(RocketCall& call);     // false: the case cannot run
void combustor_start(RocketCall& call);           // at each chamber pressure
Next combustor_chamber_column(RocketCall& call);  // after the injector and the infinite-area columns
bool combustor_pending(const RocketCall& call);   // the combustor iteration is under way
Next combustor_balance(RocketCall& call);         // after the point at the contraction ratio
bool pressure_ratio_allowed(Real ratio);          // Pinj/P not below Pinj/Pc
bool subsonic_ratio_allowed(const RocketCall& call, Real eps);  // later subsonic ratios below Ac/At

}  // namespace vorel::rocket_sequence
