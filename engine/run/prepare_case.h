#pragma once

#include "run/input.h"
#include "state/arrays.h"

namespace vorel {

enum class CaseReady {
  run,      // the case is set up: its problem can be run
  skipped,  // the case holds an error, or was not asked to run: go on with the next
  end       // the run ends here (the end of the input, or no product species at all)
};

// Everything between reading a case and running its problem: records the case read,
// notes the values no problem can mean, chooses the product species, reads the transport
// data, seeds the first estimate and inserts the condensed species asked for.
CaseReady prepare_case(Flag readok, Flag caseok, const InsertList& ensert);

}  // namespace vorel
