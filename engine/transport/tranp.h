#pragma once

namespace vorel {

// Transport properties of the point indx.npt into trpts: viscosity, frozen conductivity,
// heat capacity and Prandtl number, and with an equilibrium composition the same with the
// reactions' contribution. Any column 1..8 may call it, once its point is computed.
void tranp();

}  // namespace vorel
