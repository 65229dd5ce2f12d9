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

void readtr() {}
void rocket() {}
void out4() {}
void deton() {}
void shck() {}

}  // namespace vorel
