// Fixed-width text through layouts written in the field notation of the reports:
// literal text ('...' or nH...), nX, Iw, Fw.d, Ew.d, Dw.d, kP, Aw, A, Lw, /, k(...),
// interpreted at run time from the layout string as the routines write it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::io {

// One value handed to a layout.
class Item {
 public:
  enum class Kind { real, integer, text, logical };

  Item(double v) : kind_(Kind::real), real_(v) {}
  Item(float v) : kind_(Kind::real), real_(v) {}
  Item(int v) : kind_(Kind::integer), integer_(v) {}
  Item(long v) : kind_(Kind::integer), integer_(v) {}
  Item(long long v) : kind_(Kind::integer), integer_(v) {}
  Item(std::string_view v) : kind_(Kind::text), text_(v) {}
  Item(const char* v) : kind_(Kind::text), text_(v) {}
  Item(const std::string& v) : kind_(Kind::text), text_(v) {}
  // A flag for an L field (T or F).
  static Item logical(bool v) {
    Item it(0);
    it.kind_ = Kind::logical;
    it.integer_ = v ? 1 : 0;
    return it;
  }

  Kind kind() const { return kind_; }
  double real() const { return real_; }
  long long integer() const { return integer_; }
  std::string_view text() const { return text_; }

 private:
  Kind kind_;
  double real_ = 0.0;
  long long integer_ = 0;
  std::string_view text_;
};

// Writes items through a layout such as "(/' O/F = ',F10.6)". Each element of the result
// is one output line, without its line end. When the items outrun the layout, the layout
// goes on in a new line from its last top-level parenthesised group (or from its start).
std::vector<std::string> format(std::string_view layout, std::span<const Item> items);
inline std::vector<std::string> format(std::string_view layout, std::initializer_list<Item> items) {
  return format(layout, std::span<const Item>(items.begin(), items.size()));
}

}  // namespace vorel::io
