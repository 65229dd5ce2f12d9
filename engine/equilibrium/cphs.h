#pragma once

namespace vorel {

// Cp/R, H/RT and S/R at miscr.tt of every gas and of the condensed species in the
// solution (miscr.tln set by the caller); keeps its factor tables for allcon.
void cphs();

// The same functions of every condensed species, from the factor tables of the last cphs.
void allcon();

}  // namespace vorel
