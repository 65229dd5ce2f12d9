#pragma once

namespace vorel {

// Finds the equilibrium of point indx.npt for the assigned state; on failure leaves
// miscr.tt = 0 (and, as a rule, indx.npt lowered by one).
void eqlbrm();

}  // namespace vorel
