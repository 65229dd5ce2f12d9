#pragma once

namespace vorel {

// One page of rocket results: the performance parameters and plot rows of columns
// 1..indx.npt, then (when the report is written) the page itself.
void rktout();

}  // namespace vorel
