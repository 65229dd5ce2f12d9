// The species-library compiler: a ther dataset followed by the input's bytes as library
// text in the input file, run with the libraries opened (read_data = 1).
#include <cstddef>
#include <cstdint>
#include <string>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorel::fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorel::fuzz;
  fresh_state();
  std::string text = "ther\n";
  text.append(reinterpret_cast<const char*>(data), size);
  write_file("case.inp", text);
  run_file(1);
  finish_input();
  return 0;
}
