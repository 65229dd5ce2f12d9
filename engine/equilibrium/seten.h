#pragma once

namespace vorel {

// The starting composition of the next point from an earlier one, by misci.isv.
void seten();

}  // namespace vorel
