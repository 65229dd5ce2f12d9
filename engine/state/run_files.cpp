/*
 * Closes the run's six files together, ending with the plot.
 */
#include "state/run_files.h"

namespace vorel {

void RunFiles::close_all() {
  input.close();
  out.close();
  scratch.close();
  thermo.close();
  trans.close();
  plot.close();
}

}  // namespace vorel
