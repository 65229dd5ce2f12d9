#pragma once

namespace vorel {

// Solves the linear system of misci.imat equations in miscr.g (right-hand side in column
// imat+1) into miscr.x; a singular system leaves misci.msing = the elimination step.
void gauss();

}  // namespace vorel
