#pragma once

namespace vorel {

// The unreacted mixture as a gas at miscr.tt (0: the reactants' temperature) and
// miscr.pp for point indx.npt: each reactant identified as a gaseous species, its
// Cp/R, H/RT and S/R, its moles in comp.en, and the mixture sums inpt.cpmix,
// miscr.hsub0, inpt.hpp and prtout.ssum. On failure miscr.tt = inpt.cpmix = 0.
void hcalc();

// After hcalc: true when a reactant's data end below the temperature it was evaluated at
// (its last range carried on), with the message written and recorded for the point.
bool beyond_reactant_data();

}  // namespace vorel
