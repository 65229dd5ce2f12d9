#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

// The outcome record of the engine's last run (see vorel.outcome) as a new dict; nullptr
// with an exception set on failure.
PyObject* run_outcome_dict();
