// The message of a routine's argument that cannot be converted, built from the routine,
// the argument's position and its name. Each kind of conversion keeps the wording callers
// have always matched on, odd spacing and doubled module name included:
//
//   integer  "py_vorel.infree() 3rd argument (ncin) can't be converted to int"
//   text     "string_from_pyobj failed in converting 2nd argument`line' of py_vorel.setinpline to C string"
//   array    "py_vorel.py_vorel.varfmt: failed to create array from the 1st argument `vx`"
#pragma once

#include <string>

namespace vorel::module {

enum class ArgumentKind { integer, text, array };

// One argument of a routine: position counts from 1, in the routine's argument list.
struct Argument {
  const char* routine;  // "setinpline"
  int position;
  const char* name;     // "ninp"
};

// "1st", "2nd", "3rd", "4th", ... "11th", "12th", "13th", "21st".
std::string ordinal(int position);

std::string argument_message(ArgumentKind kind, const Argument& argument);

// "py_vorel.setinpline() 1st argument (ninp)": the start of the integer message, for the
// module's own messages about a converted value.
std::string argument_label(const Argument& argument);

// A routine's arguments by position, named from its keyword list (so that the messages
// and the keywords cannot drift apart).
struct ArgumentList {
  const char* routine;
  const char* const* names;  // the keyword list, null-terminated

  Argument operator[](int position) const { return {routine, position, names[position - 1]}; }
};

}  // namespace vorel::module
