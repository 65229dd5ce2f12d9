#pragma once

namespace vorel {

// The mixture of the current oxidant-to-fuel ratio miscr.oxfl: element totals,
// equivalence ratio, molecular weight, assigned enthalpy and size thresholds.
void newof();

}  // namespace vorel
