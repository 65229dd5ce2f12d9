// Rocket performance: the chamber and throat (with the finite-area combustor's injector
// and combustor-end columns), the exit points at assigned pressure and area ratios, the
// frozen expansion from the freezing point, and the rocket pages of the report (written by
// report/rktout). The driver calls rocket() for every case with rockt.rkt set.
//
// Until it is built, a rocket case says so instead of ending without results.
#include "problems/rocket.h"

#include "io/report_sink.h"

namespace vorel {

void rocket() { report("(/' ROCKET PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (ROCKET)')"); }

}  // namespace vorel
