#pragma once

#include <cstddef>
#include <functional>

namespace vorel {

// The unshocked states of a batch: point i is (oxf[i], p1[i], t1[i]); the shock speeds
// (or Mach numbers) and the passes are the case's.
struct ShockStates {
  std::size_t n = 0;
  const double* oxf = nullptr;  // nullptr: the case's first ratio
  const double* phi = nullptr;  // or the equivalence ratio (when oxf is nullptr)
  const double* p1 = nullptr;   // bar
  const double* t1 = nullptr;   // K; nullptr or NaN: the case's
};

// The case's shocks from every unshocked state of the batch, each computed as a run of
// the case at that one ratio, pressure and temperature computes it, without a report;
// after each, page(i, first) is called while the state blocks hold its page and the open
// case's records from number first on are its points, which are then cut back.
void shock_batch(const ShockStates& states, const std::function<void(std::size_t, std::size_t)>& page);

}  // namespace vorel
