// The state blocks as Python objects whose attributes are numpy arrays viewing the
// engine's storage in place.
#pragma once

#include "python_api.h"

#include <string>

namespace vorel::module {

// Adds one attribute per state block to the module, in the blocks' order.
bool add_block_views(PyObject* module);

// "  kio_comm: makeio, read_d, ...": the blocks, their members and dimensions.
std::string describe_blocks();

}  // namespace vorel::module
