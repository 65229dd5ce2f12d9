#pragma once

#include <cstddef>

#include "problems/batch_columns.h"

namespace vorel {

// The assigned states of a batch: point i is (oxf[i], state[i], t[i], assigned[i]).
struct AssignedStates {
  std::size_t n = 0;
  const double* oxf = nullptr;       // oxidant-to-fuel mass ratio; nullptr: the case's first
  const double* phi = nullptr;       // or the equivalence ratio (when oxf is nullptr)
  const double* state = nullptr;     // pressure, bar; density, kg/m^3, for a volume problem
  const double* t = nullptr;         // K: assigned (tp, tv), else the first estimate; nullptr or NaN:
                                     // the point before's temperature (the case's for the first)
  const double* assigned = nullptr;  // h/R or u/R ((kg-mol)(K)/kg) for hp, uv; s/R (kg-mol/kg) for
                                     // sp, sv; nullptr or NaN: the reactants' own (hp, uv)
};

// The assigned-state problem of the case set up, at every state of the batch, one after
// another in report column 1 without a report: each point starts from the one before (a
// carried point that fails is tried again from the case's own estimate), a point after a
// failed or stopped one from the case's own estimate. Results and outcomes go to out.
void assigned_batch(const AssignedStates& states, BatchColumns& out);

}  // namespace vorel
