#pragma once

#include <cstddef>

#include "problems/batch_columns.h"

namespace vorel {

// Chapman-Jouguet detonations.
void deton();

// The unburned states of a batch: point i is (oxf[i], p1[i], t1[i]).
struct DetonationStates {
  std::size_t n = 0;
  const double* oxf = nullptr;  // nullptr: the case's first ratio
  const double* phi = nullptr;  // or the equivalence ratio (when oxf is nullptr)
  const double* p1 = nullptr;   // bar
  const double* t1 = nullptr;   // K; nullptr or NaN: the first reactant's temperature
};

// The wave of each point of a batch (nullptr where not wanted; NaN without a result).
struct DetonationColumns {
  double* p_p1 = nullptr;
  double* t_t1 = nullptr;
  double* mach = nullptr;      // the detonation's Mach number in the unburned gas
  double* velocity = nullptr;  // m/s
};

// The detonation of the case set up at every unburned state of the batch, one after
// another in report column 1, each from the point before (after a failed one from the
// case's own estimate), without a report: the burned gas into out, the wave into wave.
void detonation_batch(const DetonationStates& states, BatchColumns& out, DetonationColumns& wave);

}  // namespace vorel
