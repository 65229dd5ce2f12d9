#pragma once

namespace vorel {

// The property report of a page of points: case header and reactants (out1), the
// property rows (out2), the composition table (out3), transport properties (out4).
void out1();
void out2();
void out3();
void out4();

// The sound speed of each point of the page into rockt.sonvel, as out2 leaves it.
void sonic_velocities();

// True when a page's report rows or plot rows are wanted: else a page needs only the
// values its rows would show.
bool page_rows_wanted();

}  // namespace vorel
