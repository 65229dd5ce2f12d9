#pragma once

namespace vorel {

// The property report of a page of points: case header and reactants (out1), the
// property rows (out2), the composition table (out3), transport properties (out4).
void out1();
void out2();
void out3();
void out4();

}  // namespace vorel
