#pragma once

namespace vorel {

// Equilibrium at assigned states (TP, HP, SP and their constant-volume kinds).
void thermp();

}  // namespace vorel
