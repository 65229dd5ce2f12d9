// The transport library compiler: the text that follows a tran keyword line, compiled
// into "trans.lib".
//
// Until it is built, the text is read past: every line up to the entry line whose first
// name is "end" or "LAST".
#include "transport/utran.h"

#include <string>

#include "state/workspace.h"

namespace vorel {

namespace {

constexpr int transport_name_length = 16;  // names of the transport library

}  // namespace

void utran(Flag&) {
  std::string line;
  while (files.input.read_line(line)) {
    std::string name = line.substr(0, transport_name_length);
    name.resize(transport_name_length, ' ');
    if (name == "end             " || name == "LAST            ") return;
  }
}

}  // namespace vorel
