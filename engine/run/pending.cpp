// Routines of the case loop whose full implementations have not landed yet. Each one
// leaves this file when its own source file arrives.
#include <string>

#include "problems/deton.h"
#include "problems/rocket.h"
#include "problems/shck.h"
#include "report/out.h"
#include "run/files.h"
#include "transport/readtr.h"
#include "transport/utran.h"

namespace vorel {

// Until the transport library can be compiled, its text is read past: every line up to
// the entry line whose first name is "end" or "LAST".
void utran(Flag&) {
  std::string line;
  while (files.input.read_line(line)) {
    std::string name = line.substr(0, 16);
    name.resize(16, ' ');
    if (name == "end             " || name == "LAST            ") return;
  }
}

// A case of a kind that cannot be run yet says so, rather than ending without results.
void readtr() { report("(/' TRANSPORT PROPERTIES ARE NOT YET AVAILABLE: THEY ARE LEFT OUT (READTR)')"); }
void rocket() { report("(/' ROCKET PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (ROCKET)')"); }
void out4() {}
void deton() { report("(/' DETONATION PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (DETON)')"); }
void shck() { report("(/' SHOCK PROBLEMS ARE NOT YET AVAILABLE: THE CASE IS NOT RUN (SHCK)')"); }

}  // namespace vorel
