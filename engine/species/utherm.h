#pragma once

#include "state/arrays.h"

namespace vorel {

// Compiles the species library text that follows the ther keyword line in the input (the
// file, or the buffered lines the run reads) into "thermo.lib". Clears readok after a
// processing error.
void utherm(Flag& readok);

}  // namespace vorel
