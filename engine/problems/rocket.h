#pragma once

namespace vorel {

// Rocket performance: chamber, throat and exit points.
void rocket();

}  // namespace vorel
