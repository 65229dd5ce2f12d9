#pragma once

#include "state/arrays.h"

namespace vorel {

// Compiles the transport library text that follows the tran keyword line in the input
// (the file, or the buffered lines the run reads) into "trans.lib". Clears readok after a
// processing error, leaving the former library as it was.
void utran(Flag& readok);

}  // namespace vorel
