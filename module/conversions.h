// Argument conversion of the routines: each function stores the converted value or sets a
// Python error carrying the routine's own message for that argument (argument_message.h)
// and returns false.
#pragma once

#include "argument_message.h"
#include "python_api.h"

#include <cstdint>

namespace vorel::module {

extern PyObject* error;  // py_vorel.error

// A Python integer as it is; else through int(); else the real part of a complex or the
// first item of a sequence, by the same rules.
bool int_from_pyobj(std::int32_t* value, PyObject* obj, const Argument& argument);

// Exactly n bytes of text, blank-padded: None gives blanks, bytes as they are, str as
// ASCII, anything else through str(); a contiguous byte array is taken as its bytes.
bool string_from_pyobj(char* text, int n, PyObject* obj, const Argument& argument);

// The truth value of any object as a flag.
bool flag_from_pyobj(std::int32_t* value, PyObject* obj);

// A one-dimensional array of n items of the given numpy type (NPY_DOUBLE, NPY_INT32, or
// NPY_STRING with itemsize bytes). An array that already has exactly that form is used
// in place; anything else is converted into a new array. Returns a new reference or null.
PyArrayObject* array_from_pyobj(PyObject* obj, int type, int itemsize, npy_intp n, const Argument& argument);

// Turns the trailing NUL bytes of every text item into blanks.
void blank_pad_items(char* data, npy_intp count, int itemsize);

}  // namespace vorel::module
