#pragma once

#include "state/arrays.h"
#include "state/limits.h"

namespace vorel {

using InsertList = Array<Text<name_length>, max_inserts>;

// Reads the datasets of one case up to its end dataset into the state blocks. Clears
// readok at the end of the input; clears caseok when the case is not to be run.
void input(Flag& readok, Flag& caseok, InsertList& ensert);

}  // namespace vorel
