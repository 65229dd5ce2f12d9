// Chapman-Jouguet detonations: the unburned gas from the reactants (species/hcalc), the
// first guess, the Newton iteration on ln(P/P1) and ln(T/T1), and the detonation section
// of the report. The driver calls deton() for every case with miscl.detn set.
//
// Until it is built, a detonation case says so instead of ending without results.
#include "problems/deton.h"

#include "io/report_sink.h"

namespace vorel {

void deton() { report("(/' DETONATION PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (DETON)')"); }

}  // namespace vorel
