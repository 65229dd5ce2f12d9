#pragma once

#include <string_view>

#include "state/arrays.h"

namespace vorel {

// Stores line as buffered input line ninp (1..50) and raises kio_comm.nlinesset to ninp.
// Returns false, storing nothing, when ninp lies outside the buffer.
bool setinpline(Int ninp, const Text<132>& line);

}  // namespace vorel
