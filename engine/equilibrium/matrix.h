#pragma once

namespace vorel {

// The Newton system of the equilibrium iteration for the point under way (or, once
// converged, the left-hand side of the derivative systems) in miscr.g.
void matrix();

}  // namespace vorel
