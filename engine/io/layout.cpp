/*
 * Turns a layout string into a flat list of nodes and one shared string of literal text, in a
 * single left-to-right descent. A list reads items up to its closing parenthesis, and an item that
 * opens a group reads a list again, so nesting follows the call stack. The steps share one cursor,
 * the output layout and a first-error slot, and a false return unwinds the whole parse. Costs are
 * added up on the way and checked against a ceiling. Once parsing succeeds, the finished nodes are
 * scanned for the point where reuse begins.
 */
#include "io/layout.h"

#include <string>

namespace vorel::io::detail {

namespace {

// Counts, widths and decimals above this are taken for typing errors, not layouts.
constexpr int max_number = 100000;
// Each open group adds a list and an item call to the stack, so this caps the recursion. The
// outermost parentheses are depth 0.
constexpr int max_depth = 32;
// Characters and steps one pass of the layout may cost; bounds the work of every call.
constexpr double max_cost = 1 << 22;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

class Parser {
 public:
  Parser(std::string_view s, Layout& out) : s_(s), out_(out) {}

  bool run() {
    if (peek() != '(') return fail("a layout starts with '('");
    ++i_;
    double cost = 0;
    if (!list(0, cost)) return false;
    if (peek() != '\0') return fail("text after the closing parenthesis");
    if (cost > max_cost) return fail("layout too long");
    return true;
  }

  const std::string& error() const { return error_; }

 private:
  // Blanks outside quoted and Hollerith text carry no meaning.
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // Leaves i_ on the returned character, so callers may read s_[i_] or step past it. '\0' stands
  // for the end of the string.
  char peek() {
    skip_blanks();
    return i_ < s_.size() ? s_[i_] : '\0';
  }
  // Keeps only the first message and returns false so that callers can return it directly. The
  // column is where the cursor stands now, which can be past the character at fault.
  bool fail(const char* what) {
    if (error_.empty()) {
      error_ = what;
      error_ += " at column ";
      error_ += std::to_string(i_ + 1);
    }
    return false;
  }
  // Digits, blanks allowed between them. False when there is no digit here.
  bool number(int& v) {
    if (!is_digit(peek())) return false;
    long long x = 0;
    while (is_digit(peek())) {
      x = x * 10 + (s_[i_] - '0');
      // Sticking at 100001 keeps x from overflowing however many digits follow, while the loop
      // still consumes them.
      if (x > max_number) x = max_number + 1;
      ++i_;
    }
    if (x > max_number) {
      // Tells an oversized number from a missing one, since both return false. It needs no reset:
      // each caller ends the parse once it is set.
      too_big_ = true;
      return false;
    }
    v = static_cast<int>(x);
    return true;
  }
  bool need_number(int& v, const char* what) {
    if (number(v)) return true;
    return fail(too_big_ ? "number too large" : what);
  }

  void push_literal(std::string_view t) {
    Node n;
    n.op = Op::literal;
    // An offset, not a view: appending later literals may reallocate the text.
    n.text_at = static_cast<std::uint32_t>(out_.text.size());
    n.text_size = static_cast<std::uint32_t>(t.size());
    out_.text.append(t);
    out_.nodes.push_back(n);
  }

  // After the opening parenthesis; consumes the matching closing one.
  bool list(int depth, double& cost) {
    for (;;) {
      char c = peek();
      if (c == '\0') return fail("missing ')'");
      if (c == ')') {
        ++i_;
        return true;
      }
      // Commas are optional and may repeat, so "1PE12.4" reads as a scale followed by a data item.
      if (c == ',') {
        ++i_;
        continue;
      }
      if (!item(depth, cost)) return false;
      if (cost > max_cost) return fail("layout too long");
    }
  }

  // Reads s_ directly instead of through peek, which would drop blanks. A doubled quote yields
  // one: 'it''s' becomes it's.
  bool quoted(double& cost) {
    const char q = s_[i_++];
    std::string t;
    for (;;) {
      if (i_ >= s_.size()) return fail("unterminated quoted text");
      char c = s_[i_++];
      if (c == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          t += q;
          ++i_;
          continue;
        }
        break;
      }
      t += c;
    }
    push_literal(t);
    cost += static_cast<double>(t.size()) + 1;
    return true;
  }

  bool item(int depth, double& cost) {
    char c = peek();
    if (c == '\'' || c == '"') return quoted(cost);

    int count = 1;
    bool has_count = false, signed_count = false, negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      signed_count = true;
      ++i_;
      if (!need_number(count, "a sign must be followed by a number")) return false;
      has_count = true;
    } else if (is_digit(c)) {
      if (!need_number(count, "number expected")) return false;
      has_count = true;
    }

    c = upper(peek());
    if (signed_count && c != 'P') return fail("a signed number must be a scale factor (kP)");
    // Zero is allowed for P alone, where 0P sets the scale factor back to none.
    if (c != 'P' && has_count && count == 0) return fail("a count must be positive");

    Node n;
    n.repeat = count;
    switch (c) {
      case 'P':
        ++i_;
        if (!has_count) return fail("P needs a scale factor before it");
        n.op = Op::scale;
        n.w = negative ? -count : count;
        out_.nodes.push_back(n);
        cost += 1;
        return true;
      case 'H': {
        ++i_;
        if (!has_count) return fail("H needs a character count before it");
        // The n characters after H are taken as they stand, blanks included.
        if (s_.size() - i_ < static_cast<std::size_t>(count)) return fail("Hollerith text runs past the end");
        push_literal(s_.substr(i_, count));
        i_ += count;
        cost += count + 1.0;
        return true;
      }
      case 'X':
        ++i_;
        n.op = Op::skip;
        n.w = count;
        out_.nodes.push_back(n);
        cost += count + 1.0;
        return true;
      case '/':
        ++i_;
        n.op = Op::slash;
        out_.nodes.push_back(n);
        cost += count;
        return true;
      case '(': {
        ++i_;
        if (depth + 1 > max_depth) return fail("groups nested too deeply");
        // An index, because pushing the children may reallocate nodes and invalidate a reference
        // to the group.
        const std::size_t at = out_.nodes.size();
        n.op = Op::group;
        out_.nodes.push_back(n);
        double inner = 0;
        if (!list(depth + 1, inner)) return false;
        out_.nodes[at].end = static_cast<int>(out_.nodes.size());
        // A repeated group costs its contents each time round: 2(I3,A4) has inner cost 4 + 5 = 9
        // and adds 2 * 10 = 20.
        cost += count * (inner + 1);
        return true;
      }
      case 'I':
      case 'F':
      case 'E':
      case 'D':
      case 'A':
      case 'L':
        return data(c, n, cost);
      case '\0':
        return fail("missing ')'");
      default:
        return fail("unknown edit descriptor");
    }
  }

  bool data(char edit, Node& n, double& cost) {
    ++i_;
    n.op = Op::data;
    n.edit = edit;
    int w = 0;
    n.has_w = number(w);
    if (!n.has_w && too_big_) return fail("number too large");
    n.w = w;
    if (edit != 'A' && !n.has_w) return fail("the edit descriptor needs a width");
    // A zero width (minimal width) is only meaningful for I and F output.
    if (n.has_w && w == 0 && edit != 'I' && edit != 'F') return fail("zero width");
    if (edit == 'F' || edit == 'E' || edit == 'D') {
      if (peek() != '.') return fail("the edit descriptor needs decimals (w.d)");
      ++i_;
      if (!need_number(n.d, "decimals expected after '.'")) return false;
      if (edit == 'E' && upper(peek()) == 'E') {
        // Ew.dEe: exponent digits, unless the E starts the next descriptor.
        const std::size_t back = i_;
        ++i_;
        int e = 0;
        // E12.4E3 gives e = 3. In E12.4E10.3 the point after 10 shows that a new descriptor has
        // begun, so the cursor goes back to the second E.
        if (number(e) && peek() != '.' && e > 0) {
          n.e = e;
        } else {
          if (too_big_) return fail("number too large");
          i_ = back;
        }
      }
    } else if (edit == 'I' && peek() == '.') {
      ++i_;
      if (!need_number(n.d, "minimum digits expected after '.'")) return false;
      // Separates I5.0 from I5, which both have d = 0 but print a zero differently.
      n.has_m = true;
    }
    out_.nodes.push_back(n);
    cost += n.repeat * (n.w + 1.0);
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  Layout& out_;
  std::string error_;
  bool too_big_ = false;
};

}  // namespace

void parse_layout(std::string_view s, Layout& out) {
  out.nodes.clear();
  out.text.clear();
  out.error.clear();
  out.reversion = 0;
  out.reversion_has_data = false;

  Parser p(s, out);
  if (!p.run()) {
    out.error = p.error();
    // A failed parse may already have stored nodes and text; dropping them leaves only the error.
    out.nodes.clear();
    out.text.clear();
    return;
  }
  const int count = static_cast<int>(out.nodes.size());
  // Jumping to a group's end skips nested groups, so the last top-level one wins. In
  // "(I3,2(F5.1),(A4))" the groups are nodes 1 and 3, and reversion becomes 3; with no group it
  // stays 0.
  for (int i = 0; i < count;) {
    if (out.nodes[i].op == Op::group) {
      out.reversion = i;
      i = out.nodes[i].end;
    } else {
      ++i;
    }
  }
  // Looks through to the end of the layout, not just the group, because reuse runs that far.
  // Without a data node there, another pass would consume no item and the writer could repeat
  // forever.
  for (int i = out.reversion; i < count; ++i)
    if (out.nodes[i].op == Op::data) out.reversion_has_data = true;
}

}  // namespace vorel::io::detail
