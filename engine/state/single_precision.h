// Constants that the engine defines as single-precision values, with their exact double
// values: the results depend on these bits, not on the decimal text.
#pragma once

namespace vorel {

// Starting ln n of a case: ln 0.1 in single precision (-2.3025851), not the exact ln 0.1.
constexpr double ln_one_tenth = -2.3025851249694824;

}  // namespace vorel
