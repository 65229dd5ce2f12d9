#pragma once

namespace vorel {

// Sets up the transport species of the current point in trnp: the species set and its mole
// fractions, the pure and binary viscosities and the conductivities (from the case's
// library data in "temp.dat", estimated where there are none), and, for an equilibrium
// composition, the independent reactions among the species. False when the point has no
// transport species (nothing else is set).
bool transport_species();

// The module's routine: transport_species() with its result dropped.
void tranin();

}  // namespace vorel
