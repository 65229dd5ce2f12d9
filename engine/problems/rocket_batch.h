#pragma once

#include <cstddef>
#include <functional>

namespace vorel {

// The chamber conditions of a batch: point i is (oxf[i], pc[i]).
struct RocketStates {
  std::size_t n = 0;
  const double* oxf = nullptr;  // nullptr: the case's first ratio
  const double* phi = nullptr;  // or the equivalence ratio (when oxf is nullptr)
  const double* pc = nullptr;   // bar
};

// The case's rocket (its exits, equilibrium or frozen, infinite or finite area) at every
// chamber condition of the batch, each computed as a run of the case at that one ratio
// and pressure computes it, without a report, and started as the next chamber of a list
// of pressures or ratios is (from the composition saved at the chamber before and its
// temperature); the chamber after a failed one starts from the case's own estimate.
// After each, page(i, first) is called while the state blocks hold its page (columns
// 1..indx.npt) and the open case's records from number first on are its points; the
// records are then cut back. The case's stations must fit one page.
void rocket_batch(const RocketStates& states, const std::function<void(std::size_t, std::size_t)>& page);

}  // namespace vorel
