#include "state/input_lines.h"

#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

bool next_input_line(std::string& line) {
  if (kio_comm.nline < 0) return files.input.read_line(line);
  // The cursor moves on as the free-form reader's does, so the datasets after the text
  // are read from the line after it.
  kio_comm.nline += 1;
  if (kio_comm.nline > kio_comm.nlinesset || kio_comm.nline > max_input_lines) return false;
  line = std::string(kio_inp.inplines(kio_comm.nline).view());
  return true;
}

}  // namespace vorel
