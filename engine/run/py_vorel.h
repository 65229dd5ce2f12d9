#pragma once

#include "state/arrays.h"
#include "state/limits.h"

namespace vorel {

// Runs every case of an input file: names the files of the run from prefix and myfile,
// opens them, writes the banner, loops over the cases and closes the files.
void py_vorel(const Text<prefix_length>& prefix, const Text<file_name_length>& myfile, Int make_out_files, Int read_data);

}  // namespace vorel
