// The files of a run. The driver opens them all at the start of a run and closes them
// at its end; every other routine writes and reads through these (the report through
// the report sink, which the workspace binds to `out`).
#pragma once

#include "io/record_file.h"
#include "io/text_file.h"

namespace vorel {

struct RunFiles {
  io::TextFile input;      // the case input
  io::TextFile out;        // the report, when kio_comm.makeio
  io::RecordFile scratch;  // "temp.dat"
  io::RecordFile thermo;   // "thermo.lib", when kio_comm.read_d = 1
  io::RecordFile trans;    // "trans.lib", when kio_comm.read_d = 1
  io::TextFile plot;       // the plot file, from the first case that writes rows

  void close_all();
};

}  // namespace vorel
