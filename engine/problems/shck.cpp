// Incident and reflected shock waves, in equilibrium and frozen: the unshocked gas from
// the reactants (species/hcalc), the Newton iteration in ln(P2/P1) and ln(T2/T1), and the
// shock sections of the report. The driver calls shck() for every case with miscl.shock.
//
// Until it is built, a shock case says so instead of ending without results.
#include "problems/shck.h"

#include "io/report_sink.h"

namespace vorel {

void shck() { report("(/' SHOCK PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (SHCK)')"); }

}  // namespace vorel
