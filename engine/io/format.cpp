#include "io/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/layout.h"
#include "io/layout_cache.h"

namespace vorel::io {

namespace {

using detail::Layout;
using detail::Node;
using detail::Op;

// snprintf of one double into out; the precision is an edit descriptor's, so may be large.
void print(std::string& out, const char* fmt, int precision, double v) {
  char small[512];
  if (precision <= 100) {
    int n = std::snprintf(small, sizeof small, fmt, precision, v);
    out.assign(small, n > 0 ? static_cast<std::size_t>(n) : 0);
    return;
  }
  out.resize(static_cast<std::size_t>(precision) + 400);
  int n = std::snprintf(out.data(), out.size(), fmt, precision, v);
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A text item handed to a numeric field counts when it is a number as it stands.
bool text_real(std::string_view s, double& v) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool item_real(const Item& it, double& v) {
  switch (it.kind()) {
    case Item::Kind::real: v = it.real(); return true;
    case Item::Kind::integer:
    case Item::Kind::logical: v = static_cast<double>(it.integer()); return true;
    case Item::Kind::text: return text_real(it.text(), v);
  }
  return false;
}

bool item_integer(const Item& it, long long& v) {
  double x = 0;
  switch (it.kind()) {
    case Item::Kind::integer:
    case Item::Kind::logical: v = it.integer(); return true;
    case Item::Kind::real: x = it.real(); break;
    case Item::Kind::text: {
      std::string_view s = trim(it.text());
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      auto r = std::from_chars(s.data(), s.data() + s.size(), v);
      if (!s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size()) return true;
      if (!text_real(it.text(), x)) return false;
      break;
    }
  }
  // Reals are truncated toward zero; those beyond the integer range have no I form.
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18) return false;
  v = static_cast<long long>(x);
  return true;
}

void stars(std::string& f, int w) { f.assign(static_cast<std::size_t>(w), '*'); }

// Right-justifies s in w columns (w = 0: as it stands); asterisks when it does not fit.
void fit(std::string& f, std::string_view s, int w) {
  if (w == 0) {
    f.assign(s);
  } else if (s.size() > static_cast<std::size_t>(w)) {
    stars(f, w);
  } else {
    f.assign(w - s.size(), ' ');
    f.append(s);
  }
}

// The forms gfortran writes: NaN; Infinity when the field has room for it, else Inf;
// a minus sign before a negative infinity; asterisks when even the short form does not fit.
void inf_nan(std::string& f, double x, int w) {
  if (std::isnan(x)) {
    fit(f, "NaN", w);
  } else if (!std::signbit(x)) {
    fit(f, (w == 0 || w < 8) ? "Inf" : "Infinity", w);
  } else {
    fit(f, (w == 0 || w < 9) ? "-Inf" : "-Infinity", w);
  }
}

void integer_field(std::string& f, std::string& num, long long v, const Node& n) {
  const bool neg = v < 0;
  unsigned long long a = neg ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  num.clear();
  if (neg) num += '-';
  // Iw.0 writes a zero as blanks only.
  if (!(n.has_m && n.d == 0 && a == 0)) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, a);
    const std::size_t len = static_cast<std::size_t>(r.ptr - buf);
    if (n.has_m && static_cast<std::size_t>(n.d) > len) {
      if (n.w != 0 && n.d > n.w) return stars(f, n.w);
      num.append(n.d - len, '0');
    }
    num.append(buf, len);
  }
  fit(f, num, n.w);
}

// Digits of |x| rounded to d decimals after scaling by 10^k, as digits with the point
// at pt (digits.size() - pt == d). The rounding is the C library's, on the exact value.
void fixed_digits(std::string& digits, int& pt, double ax, int d, int k) {
  const int p = d + k;
  if (p >= 0) {
    // Rounding |x| to d+k decimals and moving the point is rounding x*10^k to d.
    print(digits, "%.*f", p, ax);
    std::size_t dot = digits.find('.');
    int int_len = static_cast<int>(dot == std::string::npos ? digits.size() : dot);
    if (dot != std::string::npos) digits.erase(dot, 1);
    pt = int_len + k;
  } else if (ax == 0) {
    digits.clear();
    pt = -d;
  } else {
    // The last digit kept lies left of the units: find where from the exact expansion.
    std::string exact;
    print(exact, "%.780e", 780, ax);
    const int e10 = std::atoi(exact.c_str() + exact.find('e') + 1);
    const int nsig = e10 + 1 + p;
    if (nsig >= 1) {
      std::string m;
      print(m, "%.*e", nsig - 1, ax);
      const std::size_t epos = m.find('e');
      const int e = std::atoi(m.c_str() + epos + 1);
      digits.assign(1, m[0]);
      if (nsig > 1) digits.append(m, 2, nsig - 1);
      // Exponent of the last digit after scaling: -d, or one more when rounding carried.
      const int last = e - nsig + 1 + k;
      if (last + d > 0) digits.append(last + d, '0');
      pt = static_cast<int>(digits.size()) - d;
    } else if (nsig == 0) {
      // Either zero or one unit of the last place; an exact half goes to the even zero.
      bool up = exact[0] > '5';
      if (exact[0] == '5')
        for (std::size_t i = 2; i < exact.size() && exact[i] != 'e'; ++i)
          if (exact[i] != '0') up = true;
      if (up)
        digits.assign(1, '1');
      else
        digits.clear();
      pt = (up ? 1 : 0) - d;
    } else {
      digits.clear();
      pt = -d;
    }
  }
  if (pt < 0) {
    digits.insert(0, static_cast<std::size_t>(-pt), '0');
    pt = 0;
  }
}

void fixed_field(std::string& f, std::string& num, double x, const Node& n, int k) {
  if (!std::isfinite(x)) return inf_nan(f, x, n.w);
  const bool neg = std::signbit(x);
  std::string digits;
  int pt = 0;
  fixed_digits(digits, pt, std::fabs(x), n.d, k);
  int z = 0;
  while (z < pt && digits[z] == '0') ++z;
  num.clear();
  if (neg) num += '-';
  const int int_len = pt - z;
  const std::size_t shortest = num.size() + int_len + 1 + n.d;
  // The zero before the point is optional: written when the field has room for it.
  if (int_len == 0 && (n.w == 0 || shortest + 1 <= static_cast<std::size_t>(n.w))) num += '0';
  num.append(digits, z, int_len);
  num += '.';
  num.append(digits, pt, std::string::npos);
  fit(f, num, n.w);
}

void exponent_field(std::string& f, std::string& num, double x, const Node& n, int k) {
  if (!std::isfinite(x)) return inf_nan(f, x, n.w);
  const int d = n.d;
  // A scale factor outside -d < k < d+2 leaves no digit to show.
  if (k <= -d || k >= d + 2) return stars(f, n.w);
  const int nsig = k <= 0 ? d + k : d + 1;
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  std::string digits;
  int expo = 0;
  if (ax == 0) {
    digits.assign(nsig, '0');
  } else {
    print(digits, "%.*e", nsig - 1, ax);
    const std::size_t epos = digits.find('e');
    expo = std::atoi(digits.c_str() + epos + 1) + 1 - k;
    digits.erase(epos);
    if (nsig > 1) digits.erase(1, 1);
  }

  num.clear();
  if (neg) num += '-';
  std::string mant;
  if (k <= 0) {
    mant = ".";
    mant.append(-k, '0');
    mant += digits;
  } else {
    mant.assign(digits, 0, k);
    mant += '.';
    mant.append(digits, k, std::string::npos);
  }

  char ex[32];
  const int ae = expo < 0 ? -expo : expo;
  const char sign = expo < 0 ? '-' : '+';
  if (n.e == 0) {
    // Beyond two exponent digits the letter gives way to the third digit.
    if (ae <= 99)
      std::snprintf(ex, sizeof ex, "%c%c%02d", n.edit, sign, ae);
    else if (ae <= 999)
      std::snprintf(ex, sizeof ex, "%c%03d", sign, ae);
    else
      return stars(f, n.w);
  } else {
    long long limit = 1;
    for (int i = 0; i < n.e && limit <= 1000000; ++i) limit *= 10;
    if (ae >= limit || n.e > 20) return stars(f, n.w);
    std::snprintf(ex, sizeof ex, "%c%c%0*d", n.edit, sign, n.e, ae);
  }

  const std::size_t shortest = num.size() + mant.size() + std::char_traits<char>::length(ex);
  if (k <= 0 && shortest + 1 <= static_cast<std::size_t>(n.w)) num += '0';
  num += mant;
  num += ex;
  fit(f, num, n.w);
}

// The text of an item for an A field: numbers as their shortest exact text.
std::string_view item_text(const Item& it, std::string& num) {
  switch (it.kind()) {
    case Item::Kind::text: return it.text();
    case Item::Kind::logical: return it.integer() ? "T" : "F";
    case Item::Kind::integer: num = std::to_string(it.integer()); return num;
    case Item::Kind::real: {
      const double v = it.real();
      if (std::isnan(v)) return "NaN";
      if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, v);
      num.assign(buf, r.ptr);
      return num;
    }
  }
  return {};
}

bool item_flag(const Item& it) {
  switch (it.kind()) {
    case Item::Kind::logical:
    case Item::Kind::integer: return it.integer() != 0;
    case Item::Kind::real: return it.real() != 0.0;
    case Item::Kind::text: {
      std::string_view s = trim(it.text());
      if (!s.empty() && s.front() == '.') s.remove_prefix(1);
      return !s.empty() && (s.front() == 'T' || s.front() == 't');
    }
  }
  return false;
}

class Writer {
 public:
  Writer(const Layout& layout, std::span<const Item> items) : layout_(layout), items_(items) {}

  std::vector<std::string> run() {
    const int count = static_cast<int>(layout_.nodes.size());
    int start = 0;
    for (;;) {
      if (!pass(start, count)) break;    // no item left for a field
      if (next_ == items_.size()) break;  // the layout ends with the items
      if (!layout_.reversion_has_data) {
        end_line();
        line_ = "(layout error: no field for the remaining items)";
        break;
      }
      end_line();
      start = layout_.reversion;
    }
    end_line();
    return std::move(lines_);
  }

 private:
  // False when output stops at a field with no item left.
  bool pass(int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const Node& n = layout_.nodes[i];
      switch (n.op) {
        case Op::literal: put(layout_.literal(n)); break;
        case Op::skip: pending_ += n.w; break;
        case Op::scale: scale_ = n.w; break;
        case Op::slash:
          for (int r = 0; r < n.repeat; ++r) end_line();
          break;
        case Op::group:
          for (int r = 0; r < n.repeat; ++r)
            if (!pass(i + 1, n.end)) return false;
          i = n.end - 1;
          break;
        case Op::data:
          for (int r = 0; r < n.repeat; ++r) {
            if (next_ == items_.size()) return false;
            field(n, items_[next_++]);
            put(field_);
          }
          break;
      }
    }
    return true;
  }

  void field(const Node& n, const Item& it) {
    switch (n.edit) {
      case 'I': {
        long long v = 0;
        if (item_integer(it, v))
          integer_field(field_, num_, v, n);
        else
          stars(field_, n.w == 0 ? 1 : n.w);
        return;
      }
      case 'F':
      case 'E':
      case 'D': {
        double v = 0;
        if (!item_real(it, v)) return stars(field_, n.w == 0 ? 1 : n.w);
        if (n.edit == 'F') return fixed_field(field_, num_, v, n, scale_);
        return exponent_field(field_, num_, v, n, scale_);
      }
      case 'A': {
        std::string_view t = item_text(it, num_);
        if (!n.has_w || t.size() >= static_cast<std::size_t>(n.w))
          field_.assign(t.substr(0, n.has_w ? n.w : t.size()));
        else
          fit(field_, t, n.w);
        return;
      }
      case 'L':
        fit(field_, item_flag(it) ? "T" : "F", n.w);
        return;
    }
    field_.clear();
  }

  // Blanks of X are only written when something follows them in the line.
  void put(std::string_view s) {
    if (s.empty()) return;
    if (pending_ > 0) line_.append(static_cast<std::size_t>(pending_), ' ');
    pending_ = 0;
    line_.append(s);
  }
  void end_line() {
    lines_.push_back(std::move(line_));
    line_.clear();
    pending_ = 0;
  }

  const Layout& layout_;
  std::span<const Item> items_;
  std::size_t next_ = 0;
  int scale_ = 0;
  long long pending_ = 0;
  std::string line_, field_, num_;
  std::vector<std::string> lines_;
};

}  // namespace

std::vector<std::string> format(std::string_view layout, std::span<const Item> items) {
  Layout scratch;
  const Layout& parsed = detail::layout_for(layout, scratch);
  if (!parsed.error.empty()) return {"(layout error: " + parsed.error + ")"};
  return Writer(parsed, items).run();
}

}  // namespace vorel::io
