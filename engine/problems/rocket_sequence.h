// The pieces of the rocket sequence shared by its files: rocket.cpp (the loops, the
// chamber and the throat), rocket_exits.cpp (the exit points, the area-ratio iteration,
// the pages and the frozen pass). The working values live in workspace.rocket.
#pragma once

#include "state/workspace.h"

namespace vorel::rocket_sequence {

inline RocketWorkingValues& rk = workspace.rocket;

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
Next throat_setup(bool after_chamber);
void transport_hook();

// rocket_exits.cpp
Next column_accepted();
Next choose_next_point();
Next exit_column();
Next area_point_failed();
Next end_of_sequence(bool stopped);
Next start_frozen_pass();
Real area_ratio_of_column();

// finite_area_combustor.cpp
bool combustor_preparation();      // false: the case cannot run
void combustor_start();            // at each chamber pressure
Next combustor_chamber_column();   // after the injector and the infinite-area columns
bool combustor_pending();          // the combustor iteration is under way
Next combustor_balance();          // after the point at the contraction ratio
bool pressure_ratio_allowed(Real ratio);  // Pinj/P not below Pinj/Pc
bool subsonic_ratio_allowed(Real eps);    // later subsonic ratios below Ac/At

}  // namespace vorel::rocket_sequence
