#pragma once

#include "state/arrays.h"

namespace vorel {

// Chooses, point by point, the decimals of a property row in cdata.fmt from the values
// vx(1..indx.npt), so that each keeps about five significant figures in nine columns.
void varfmt(const Real* vx);

// Writes the row labelled aa in the short mantissa-and-exponent form, the first point's
// entry left blank when fone is "9X,".
void efmt(const Text<4>& fone, const Text<15>& aa, const Real* vx);

}  // namespace vorel
