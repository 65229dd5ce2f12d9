// The next line of the run's input for the library compilers, which read the text of a
// ther or tran dataset line by line after its keyword line: from the buffered lines when
// the run reads them (kio_comm.nline >= 0), from the input file otherwise. The text is
// thus read from where its keyword line came from, on the reader's own cursor.
#pragma once

#include <string>

namespace vorel {

// False at the end of the input.
bool next_input_line(std::string& line);

}  // namespace vorel
