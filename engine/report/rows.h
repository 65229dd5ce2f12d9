// Property rows written through the row layout cdata.fmt: a blank, the label in 15
// columns, then one F9.d value per point of the page.
#pragma once

#include <string_view>

#include "state/arrays.h"

namespace vorel {

// Each value with its own decimals, as varfmt sets them: piece 4 becomes "F9. " again.
void per_point_decimals();

// Every value with d decimals (13F9.d): the repeat count in piece 4, blanks in piece 5,
// the decimals in piece 7.
void same_decimals(int d);

// Writes label and x(1..npt) with cdata.fmt as it stands.
void write_row(std::string_view label, const Real* x);

// Writes label and x(1..npt), every value with d decimals.
void write_row(std::string_view label, int d, const Real* x);

// Writes label and x(first..npt): the rows whose first points have no value, where the
// layout stands blanks in their place.
void write_row_from(std::string_view label, const Real* x, int first);

}  // namespace vorel
