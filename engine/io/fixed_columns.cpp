#include "io/fixed_columns.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "io/layout.h"
#include "io/layout_cache.h"

namespace vorel::io {

namespace {

using detail::Layout;
using detail::Node;
using detail::Op;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Iw: an optional sign and digits, nothing else.
bool parse_integer(std::string_view s, double& v) {
  s = trim_blanks(s);
  if (s.empty()) {
    v = 0;
    return true;
  }
  bool neg = false;
  if (s.front() == '+' || s.front() == '-') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return false;
  double x = 0;
  for (char c : s) {
    if (!is_digit(c)) return false;
    x = x * 10 + (c - '0');
  }
  v = neg ? -x : x;
  return true;
}

// Fw.d, Ew.d, Dw.d: [sign] digits [. digits] [exponent], where the exponent is E or D
// with an optional sign, or a sign alone, followed by digits. Without a point the last
// `implied` digits of the mantissa are decimals; without an exponent the scale factor k
// divides the value by 10^k.
bool parse_real(std::string_view s, int implied, int k, double& v) {
  s = trim_blanks(s);
  if (s.empty()) {
    v = 0;
    return true;
  }
  std::size_t i = 0;
  std::string text;  // the number rewritten for from_chars: [-]digits[.digits]e<exp>
  text.reserve(s.size() + 16);
  if (s[i] == '+' || s[i] == '-') {
    if (s[i] == '-') text += '-';
    ++i;
  }
  int mantissa_digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (is_digit(c)) {
      text += c;
      ++mantissa_digits;
    } else if (c == '.' && !point) {
      text += c;
      point = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return false;

  bool has_exponent = false;
  long long exponent = 0;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      ++i;
      if (i < s.size()) c = s[i];
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      neg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
      if (!is_digit(s[i])) return false;
      // Far beyond the range of a double either way; keep the sum bounded.
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (neg) exponent = -exponent;
    has_exponent = true;
  }

  if (!point) exponent -= implied;
  if (!has_exponent) exponent -= k;
  text += 'e';
  text += std::to_string(exponent);

  double x = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto r = std::from_chars(b, e, x);
  if (r.ptr != e) return false;
  // from_chars reports a result out of range; an underflow to zero is still a value.
  if (r.ec == std::errc::result_out_of_range) {
    if (exponent > 0) return false;
    x = text[0] == '-' ? -0.0 : 0.0;
  } else if (r.ec != std::errc()) {
    return false;
  }
  if (!std::isfinite(x)) return false;
  v = x;
  return true;
}

// Lw: optional blanks, an optional point, then T or F; blank is false.
bool parse_flag(std::string_view s, double& v) {
  s = trim_blanks(s);
  if (!s.empty() && s.front() == '.') s.remove_prefix(1);
  if (s.empty()) {
    v = 0;
    return true;
  }
  const char c = s.front();
  if (c == 'T' || c == 't') {
    v = 1;
    return true;
  }
  if (c == 'F' || c == 'f') {
    v = 0;
    return true;
  }
  return false;
}

// The field's characters to a text target of n bytes: an input field at least as wide as
// the target gives its rightmost n characters, a narrower one is blank-padded on the right.
void store_text(const Target& t, std::string_view field, std::size_t w) {
  if (t.text() == nullptr || t.size() <= 0) return;
  const std::size_t n = static_cast<std::size_t>(t.size());
  // field holds the characters present on the line; the rest of the w columns are blanks.
  char* out = t.text();
  if (w >= n) {
    const std::size_t from = w - n;  // column of the field where the copy starts
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t c = from + j;
      out[j] = c < field.size() ? field[c] : ' ';
    }
  } else {
    for (std::size_t j = 0; j < n; ++j) out[j] = j < field.size() ? field[j] : ' ';
  }
}

class Reader {
 public:
  Reader(const Layout& layout, std::string_view line, std::span<const Target> targets)
      : layout_(layout), line_(line), targets_(targets) {}

  ReadResult run() {
    pass(0, static_cast<int>(layout_.nodes.size()));
    return result_;
  }

 private:
  // False when the read ends here: no target left, a failure, or the end of the line's record.
  bool pass(int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const Node& n = layout_.nodes[i];
      switch (n.op) {
        case Op::literal: column_ += n.text_size; break;  // its columns are passed over
        case Op::skip: column_ += static_cast<std::size_t>(n.w); break;
        case Op::scale: scale_ = n.w; break;
        case Op::slash: return false;  // the next record is another line
        case Op::group:
          for (int r = 0; r < n.repeat; ++r)
            if (!pass(i + 1, n.end)) return false;
          i = n.end - 1;
          break;
        case Op::data:
          for (int r = 0; r < n.repeat; ++r) {
            if (next_ == targets_.size()) return false;
            if (!field(n, targets_[next_])) return false;
            ++next_;
          }
          break;
      }
    }
    return true;
  }

  bool field(const Node& n, const Target& t) {
    std::size_t w = static_cast<std::size_t>(n.w);
    if (n.edit == 'A' && !n.has_w) w = t.kind() == Target::Kind::text && t.size() > 0 ? t.size() : 0;
    // The characters present on the line; a short line reads as blank-padded.
    std::string_view f;
    if (column_ < line_.size()) f = line_.substr(column_, w);
    column_ += w;

    if (t.kind() == Target::Kind::text) {
      store_text(t, f, w);
      return true;
    }

    double v = 0;
    bool ok = false;
    switch (n.edit) {
      case 'I': ok = parse_integer(f, v); break;
      case 'F':
      case 'E':
      case 'D': ok = parse_real(f, n.d, scale_, v); break;
      case 'A': ok = parse_real(f, 0, 0, v); break;
      case 'L': ok = parse_flag(f, v); break;
    }
    if (ok && t.kind() == Target::Kind::integer) {
      // A real field into an integer target keeps its whole part, if it has one.
      v = std::trunc(v);
      ok = v >= -2147483648.0 && v <= 2147483647.0;
    }
    if (!ok) {
      result_.ok = false;
      result_.field = static_cast<int>(next_) + 1;
      result_.text.assign(f);
      return false;
    }
    if (t.kind() == Target::Kind::real) {
      if (t.real()) *t.real() = v;
    } else if (t.integer()) {
      *t.integer() = static_cast<std::int32_t>(v);
    }
    return true;
  }

  const Layout& layout_;
  std::string_view line_;
  std::span<const Target> targets_;
  std::size_t next_ = 0;
  std::size_t column_ = 0;
  int scale_ = 0;
  ReadResult result_;
};

}  // namespace

ReadResult read_fixed(std::string_view layout, std::string_view line, std::span<const Target> targets) {
  Layout scratch;
  const Layout& parsed = detail::layout_for(layout, scratch);
  if (!parsed.error.empty()) {
    ReadResult r;
    r.ok = false;
    r.text = "layout error: " + parsed.error;
    return r;
  }
  return Reader(parsed, line, targets).run();
}

}  // namespace vorel::io
