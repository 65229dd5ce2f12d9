#pragma once

#include "state/arrays.h"

namespace vorel {

// Compiles the transport library text that follows the tran keyword line in the input
// file into "trans.lib". Clears readok after a processing error.
void utran(Flag& readok);

}  // namespace vorel
