#pragma once

namespace vorel {

// Processes the reactants of the case: elements, per-kilogram element amounts, enthalpies,
// molecular weights and densities of the oxidant and the fuel. Leaves indx.nlm = 0 on failure.
void react();

}  // namespace vorel
