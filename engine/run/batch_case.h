#pragma once

#include <string_view>

namespace vorel {

// Opens the first case of the buffered input lines for a batch of points: read and set
// up as the run driver would (species, reactants, transport data, first estimate), from
// the libraries "thermo.lib" and "trans.lib" in directory (a prefix as the driver's:
// empty or ending in '/'), with no report and no other file but "temp.dat" in scratch (a
// prefix too) when the case asks for transport properties. Processes that share the
// libraries each keep their "temp.dat" apart. The run's outcome is
// recorded as for a run of the driver; it and the libraries stay open for the points
// until close_batch_case. False when the case cannot be run: the outcome says why.
bool open_batch_case(std::string_view directory, std::string_view scratch);

// Closes the batch's files and ends its run record.
void close_batch_case();

}  // namespace vorel
