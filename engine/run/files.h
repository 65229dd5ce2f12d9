// The files of a run. The driver opens them all at the start of a run and closes them
// at its end; every other routine writes and reads through these.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "io/format.h"
#include "io/record_file.h"
#include "io/text_file.h"
#include "state/run_outcome.h"

namespace vorel {

struct RunFiles {
  io::TextFile input;      // the case input
  io::TextFile out;        // the report, when kio_comm.makeio
  io::RecordFile scratch;  // "temp.dat"
  io::RecordFile thermo;   // "thermo.lib", when kio_comm.read_d = 1
  io::RecordFile trans;    // "trans.lib", when kio_comm.read_d = 1
  io::TextFile plot;       // the plot file, from the first case that writes rows
};

extern RunFiles files;

// Writes items through a layout to the report. Nothing is written unless
// kio_comm.makeio is set and the report is open.
void report(std::string_view layout, std::span<const io::Item> items);
inline void report(std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report(layout, std::span<const io::Item>(items.begin(), items.size()));
}

// The message of a failure: written like report(), and noted in the run's outcome
// whether or not the report is written.
void report_failure(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items);
inline void report_failure(OutcomeKind kind, std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report_failure(kind, layout, std::span<const io::Item>(items.begin(), items.size()));
}

// True when messages are to be written (kio_comm.makeio).
bool reporting();

}  // namespace vorel
