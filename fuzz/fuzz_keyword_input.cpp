// The keyword input path: up to 50 buffered lines of at most 132 characters, through the
// reader and the dataset reader to the end of each case, with the standard species
// library beside the input (so that cases which read well go on to an equilibrium point).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorel::fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorel::fuzz;
  fresh_state();
  place_standard_library();
  run_buffered(input_lines({reinterpret_cast<const char*>(data), size}), 1);
  finish_input();
  return 0;
}
