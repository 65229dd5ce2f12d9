/*
 * Buffers input lines by number, in any order, since the count here only rises.
 */
#include "run/setinpline.h"

#include "state/blocks.h"

namespace vorel {

bool setinpline(Int ninp, const Text<132>& line) {
  if (ninp < 1 || ninp > max_input_lines) return false;
  kio_inp.inplines(ninp) = line;
  if (kio_comm.nlinesset < ninp) kio_comm.nlinesset = ninp;
  return true;
}

}  // namespace vorel
