#pragma once

namespace vorel {

// Chooses the product species of the case from the species library and loads their data;
// leaves indx.ngc = 0 when there are none.
void search();

}  // namespace vorel
