/*
 * Parses a layout only when its text is not in the map yet, and chooses between the bound cache
 * and plain parsing.
 */
#include "io/layout_cache.h"

namespace vorel::io {

namespace {

LayoutCache* bound_cache = nullptr;

}  // namespace

const detail::Layout& LayoutCache::parsed(std::string_view layout) {
  if (auto found = layouts_.find(layout); found != layouts_.end()) return found->second;
  if (layouts_.size() >= capacity) layouts_.clear();
  detail::Layout& made = layouts_[std::string(layout)];
  detail::parse_layout(layout, made);
  return made;
}

void bind_layout_cache(LayoutCache* cache) { bound_cache = cache; }

namespace detail {

// The result may refer to scratch, which must then live as long as the returned reference is used.
const Layout& layout_for(std::string_view layout, Layout& scratch) {
  if (bound_cache) return bound_cache->parsed(layout);
  parse_layout(layout, scratch);
  return scratch;
}

}  // namespace detail

}  // namespace vorel::io
