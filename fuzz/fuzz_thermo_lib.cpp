// Species selection and reactant lookup: the input's bytes as "thermo.lib", then one
// small case that reads it (react, search and, when the library makes sense, an
// equilibrium point).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorel::fuzz::initialise();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vorel::fuzz;
  static const std::vector<std::string> lines = {
      "prob tp p=1 t=3000",
      "reac fuel H2 wt%=100 t,k=298.15 oxid O2 wt%=100 t,k=298.15",
      "end",
  };
  fresh_state();
  write_file("thermo.lib", {reinterpret_cast<const char*>(data), size});
  run_buffered(lines, 1);
  finish_input();
  return 0;
}
