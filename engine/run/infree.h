#pragma once

#include "state/arrays.h"

namespace vorel {

constexpr int dataset_capacity = 600;  // entries of one dataset
constexpr int token_capacity = 24;     // characters of a token kept for number conversion

using DatasetTexts = Array<Text<15>, dataset_capacity>;
using DatasetKinds = Array<Int, dataset_capacity>;
using DatasetValues = Array<Real, dataset_capacity>;

// Reads input lines until one dataset is complete: cin(1) its keyword, cin(2..ncin) its
// tokens, lcin their kinds (labels negative, numbers the index of their label), dpin the
// converted numbers. Clears readok at the end of the input or on a fatal format error.
void infree(Flag& readok, DatasetTexts& cin, Int& ncin, DatasetKinds& lcin, DatasetValues& dpin);

}  // namespace vorel
