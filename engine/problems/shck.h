#pragma once

namespace vorel {

// Incident and reflected shock waves.
void shck();

}  // namespace vorel
