/*
 * Sends each line through one replaceable function pointer, at first the stdout writer.
 */
#include "io/console.h"

#include <cstdio>

namespace vorel {

namespace {

void write_stdout(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

ConsoleSink sink = write_stdout;

}  // namespace

void console_line(std::string_view line) { sink(line); }

// Null restores write_stdout, so console_line can call sink unchecked.
void set_console_sink(ConsoleSink s) { sink = s ? s : write_stdout; }

}  // namespace vorel
