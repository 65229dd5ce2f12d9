#pragma once

namespace vorel {

// Appends the plot rows stored for the case (prtout.pltout) to the plot file, opening it
// on first use in the run.
void write_plot_rows();

}  // namespace vorel
