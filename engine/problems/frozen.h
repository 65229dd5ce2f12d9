#pragma once

namespace vorel {

// One point of the frozen expansion: the composition of column rockt.nfz held fixed, its
// entropy at the pressure miscr.pp; fills column indx.npt, or leaves miscr.tt = 0 and
// the column dropped.
void frozen();

// Writes the message of a frozen point asked for while column rockt.nfz holds no
// accepted equilibrium composition.
void report_missing_frozen_set();

}  // namespace vorel
