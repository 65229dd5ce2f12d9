#include "run/files.h"

#include "state/blocks.h"

namespace vorel {

RunFiles files;

bool reporting() { return kio_comm.makeio != 0 && files.out.is_open(); }

void report(std::string_view layout, std::span<const io::Item> items) {
  if (!reporting()) return;
  for (const std::string& line : io::format(layout, items)) files.out.write_line(line);
}

}  // namespace vorel
