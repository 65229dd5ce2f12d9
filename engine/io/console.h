// Standard output of the engine: the one line a run writes there when its input file is
// missing (and when no report can be opened). The Python module routes it to sys.stdout.
#pragma once

#include <string_view>

namespace vorel {

using ConsoleSink = void (*)(std::string_view line);

void console_line(std::string_view line);
void set_console_sink(ConsoleSink sink);

}  // namespace vorel
