/*
 * Holds the run's files and sends formatted messages to the report. Printing needs both makeio set
 * and an open report; a failure is formatted and noted in the run's outcome even when nothing is
 * printed.
 */
#include "run/files.h"

#include <string>
#include <vector>

#include "state/blocks.h"

namespace vorel {

RunFiles files;

bool reporting() { return kio_comm.makeio != 0 && files.out.is_open(); }

void report(std::string_view layout, std::span<const io::Item> items) {
  if (!reporting()) return;
  for (const std::string& line : io::format(layout, items)) files.out.write_line(line);
}

void report_failure(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items) {
  const std::vector<std::string> lines = io::format(layout, items);
  if (reporting()) {
    for (const std::string& line : lines) files.out.write_line(line);
  }
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  run_outcome.note(kind, text);
}

}  // namespace vorel
