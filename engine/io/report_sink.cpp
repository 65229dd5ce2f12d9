/*
 * Holds the switch, the file and a count of living pauses for the whole process, and passes lines
 * on to the file only when reporting() finds that all three allow it.
 */
#include "io/report_sink.h"

#include <string>

namespace vorel {

namespace {

const std::int32_t* report_enabled = nullptr;
io::TextFile* report_file = nullptr;
// A count and not a flag, so that pauses can nest: writing resumes when the last one ends.
int pauses = 0;

}  // namespace

void bind_report(const std::int32_t* enabled, io::TextFile* out) {
  report_enabled = enabled;
  report_file = out;
}

ReportPause::ReportPause() { ++pauses; }
ReportPause::~ReportPause() { --pauses; }

bool reporting() { return pauses == 0 && report_enabled != nullptr && *report_enabled != 0 && report_file != nullptr && report_file->is_open(); }

void report_lines(std::span<const std::string> lines) {
  if (!reporting()) return;
  for (const std::string& line : lines) report_file->write_line(line);
}

void report(std::string_view layout, std::span<const io::Item> items) {
  if (!reporting()) return;
  for (const std::string& line : io::format(layout, items)) report_file->write_line(line);
}

}  // namespace vorel
