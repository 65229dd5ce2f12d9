// The report sink: every routine writes its report lines and messages through report(),
// which formats them by their layout and appends them to the run's report file. The sink
// is bound once to the report file and to the switch that allows writing (the engine binds
// them to the run's files and to kio_comm.makeio); unbound, it writes nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "io/format.h"
#include "io/text_file.h"

namespace vorel {

// Binds the sink: lines are written to out while *enabled is non-zero and out is open.
void bind_report(const std::int32_t* enabled, io::TextFile* out);

// True when messages are to be written.
bool reporting();

// While one lives, nothing is written: trial solutions whose lines belong to no result.
class ReportPause {
 public:
  ReportPause();
  ~ReportPause();
  ReportPause(const ReportPause&) = delete;
  ReportPause& operator=(const ReportPause&) = delete;
};

// Writes lines already formatted to the report; nothing unless reporting().
void report_lines(std::span<const std::string> lines);

// Writes items through a layout to the report; nothing unless reporting().
void report(std::string_view layout, std::span<const io::Item> items);
inline void report(std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report(layout, std::span<const io::Item>(items.begin(), items.size()));
}

}  // namespace vorel
