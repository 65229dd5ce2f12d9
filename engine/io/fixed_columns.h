// Reading fixed-column text lines (the library texts) through a layout such as
// "(4F10.3,A10)": blank-padded short lines, blank numeric field = 0, E or D exponent,
// implied decimals for a number written without a point, text fields kept with their blanks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace vorel::io {

// Where one field of a line goes.
class Target {
 public:
  enum class Kind { real, integer, text };

  Target(double& v) : kind_(Kind::real), real_(&v) {}
  Target(std::int32_t& v) : kind_(Kind::integer), integer_(&v) {}
  // A text field: the field's characters, cut or blank-padded to n bytes.
  Target(char* text, int n) : kind_(Kind::text), text_(text), size_(n) {}
  template <class T>
    requires requires(T& t) { t.c; T::size; }
  Target(T& t) : kind_(Kind::text), text_(t.c), size_(T::size) {}

  Kind kind() const { return kind_; }
  double* real() const { return real_; }
  std::int32_t* integer() const { return integer_; }
  char* text() const { return text_; }
  int size() const { return size_; }

 private:
  Kind kind_;
  double* real_ = nullptr;
  std::int32_t* integer_ = nullptr;
  char* text_ = nullptr;
  int size_ = 0;
};

struct ReadResult {
  bool ok = true;
  int field = 0;       // 1-based number of the first field that failed (0 when ok)
  std::string text;    // the characters of that field
};

// Reads a line into the targets, field by field in layout order. A numeric field that
// is not a number fails the read: its target and the ones after it are left unchanged.
ReadResult read_fixed(std::string_view layout, std::string_view line, std::span<const Target> targets);
inline ReadResult read_fixed(std::string_view layout, std::string_view line, std::initializer_list<Target> targets) {
  return read_fixed(layout, line, std::span<const Target>(targets.begin(), targets.size()));
}

}  // namespace vorel::io
