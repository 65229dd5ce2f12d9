/*
 * Builds the texts for arguments that fail conversion, each around the ordinal of the position;
 * the integer text starts with the label that argument_label() builds.
 */
#include "argument_message.h"

namespace vorel::module {

std::string ordinal(int position) {
  // The tens digit sets the teens apart: 112 has tens 1 and keeps "th", while 122 has tens 2 and
  // units 2 and becomes "122nd".
  const int tens = position % 100 / 10, units = position % 10;
  const char* suffix = "th";
  if (tens != 1 && units == 1) suffix = "st";
  if (tens != 1 && units == 2) suffix = "nd";
  if (tens != 1 && units == 3) suffix = "rd";
  return std::to_string(position) + suffix;
}

std::string argument_label(const Argument& argument) {
  return std::string("py_vorel.") + argument.routine + "() " + ordinal(argument.position) + " argument (" +
         argument.name + ")";
}

std::string argument_message(ArgumentKind kind, const Argument& argument) {
  const std::string routine = argument.routine, nth = ordinal(argument.position), name = argument.name;
  switch (kind) {
    case ArgumentKind::integer:
      return argument_label(argument) + " can't be converted to int";
    case ArgumentKind::text:
      return "string_from_pyobj failed in converting " + nth + " argument`" + name + "' of py_vorel." + routine +
             " to C string";
    case ArgumentKind::array:
      return "py_vorel.py_vorel." + routine + ": failed to create array from the " + nth + " argument `" + name + "`";
  }
  // Reached only by a value outside the three kinds, which gets an empty text.
  return {};
}

}  // namespace vorel::module
