// The third standard range of a gaseous product whose data stop short of it.
#pragma once

#include "species/thermo_records.h"

namespace vorel {

// Sums the formula's atom counts in order, up to the first pair whose symbol is blank or
// the electron "E".
double atom_total(const SpeciesRecord& record);

// Builds coefficient set 3 from set 2 and t, the upper temperature of the last range read:
// Cp/R runs on a straight line from its value at t to the high-temperature limit of the
// molecule's size at 1.0E6 K, with H/R and S/R continuous at t.
void synthesize_third_range(SpeciesRecord& record, double t);

}  // namespace vorel
