// The engine routines as Python callables, in the module's order.
#pragma once

#include "python_api.h"

#include <string>

namespace vorel::module {

// Adds one attribute per routine to the module.
bool add_routines(PyObject* module);

// "  setinpline(ninp,line)" and so on: the routines with their argument lists.
std::string describe_routines();

}  // namespace vorel::module
