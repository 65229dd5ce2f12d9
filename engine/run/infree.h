#pragma once

#include "state/workspace.h"

namespace vorel {

// Reads input lines until one dataset is complete: cin(1) its keyword, cin(2..ncin) its
// tokens, lcin their kinds (labels negative, numbers the index of their label), dpin the
// converted numbers. Clears readok at the end of the input or on a fatal format error.
void infree(Flag& readok, DatasetTexts& cin, Int& ncin, DatasetKinds& lcin, DatasetValues& dpin);

}  // namespace vorel
