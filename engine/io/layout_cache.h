// Parsed layouts kept by their text. The reports write the same few hundred layouts over
// and over, and parsing one costs more than writing through it; the writer and the
// fixed-column reader take a layout from the cache bound here (the engine binds one held
// in its workspace) and parse it afresh when none is bound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "io/layout.h"

namespace vorel::io {

class LayoutCache {
 public:
  // The parsed form of layout (its error set when it is malformed). Valid until the next
  // call: a full cache is emptied before a new layout goes in.
  const detail::Layout& parsed(std::string_view layout);

  std::size_t size() const { return layouts_.size(); }

  // Layouts built at run time (from the reports' own fields) can differ from case to
  // case; past this many the cache starts afresh rather than grow without end.
  static constexpr std::size_t capacity = 2048;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, detail::Layout, Hash, std::equal_to<>> layouts_;
};

// Binds the cache the writer and the reader use; nullptr unbinds it.
void bind_layout_cache(LayoutCache* cache);

namespace detail {

// The layout parsed: from the bound cache, or into scratch when none is bound.
const Layout& layout_for(std::string_view layout, Layout& scratch);

}  // namespace detail

}  // namespace vorel::io
