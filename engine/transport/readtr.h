#pragma once

namespace vorel {

// Chooses the transport species of the case from the transport library.
void readtr();

}  // namespace vorel
