// Shared by the fuzz targets: a fresh engine state and a private scratch directory per
// input, and the driver of a run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::fuzz {

// Once per process: the initial values of the state blocks, a private scratch directory
// and a silent console.
void initialise();

// Restores every state block to its initial value (as at load time) and removes the
// files of the previous input from the scratch directory (the standard library stays
// while it is unchanged).
void fresh_state();

// Frees what the input's run left in the engine's workspace; called at the end of every
// input.
void finish_input();

// The scratch directory, ending in '/'.
const std::string& scratch();

// Writes bytes to a file of the scratch directory.
void write_file(const std::string& name, std::string_view bytes);

// Puts the standard species library (built by fuzz/CMakeLists.txt from the test writer)
// in the scratch directory as "thermo.lib", unless it is there unchanged.
void place_standard_library();

// Splits text into at most 50 input lines of at most 132 characters each.
std::vector<std::string> input_lines(std::string_view text);

// Stores the lines in the input buffer (setinpline), writes them as the input file too
// and runs the driver on it.
void run_buffered(const std::vector<std::string>& lines, int read_data);

// Runs the driver on the input file as it stands (file input).
void run_file(int read_data);

}  // namespace vorel::fuzz
