#pragma once

namespace vorel {

// Rocket performance: for every mixture ratio, assigned chamber temperature and chamber
// pressure of the case, the chamber, the throat and the exit points, in equilibrium and
// (when asked) in frozen composition, written page by page by rktout.
void rocket();

}  // namespace vorel
