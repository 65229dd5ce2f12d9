#pragma once

namespace vorel {

// Chapman-Jouguet detonations.
void deton();

}  // namespace vorel
