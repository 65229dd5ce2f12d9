// The parsed form of a layout string such as "(1X,A15,13F9.4,/(12X,5F12.3))", shared by
// the writer (format) and the fixed-column reader (read_fixed).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::io::detail {

enum class Op : std::uint8_t {
  literal,  // quoted text or nH...
  skip,     // nX
  data,     // Iw.m, Fw.d, Ew.dEe, Dw.d, Aw, A, Lw
  scale,    // kP
  slash,    // r/
  group,    // r(...)
};

struct Node {
  Op op = Op::literal;
  char edit = 0;        // data: 'I', 'F', 'E', 'D', 'A' or 'L'
  bool has_w = false;   // data: a width was given (A may go without)
  bool has_m = false;   // I: a minimum digit count was given
  int repeat = 1;       // data, slash, group
  int w = 0;            // data: width; skip: count; scale: factor
  int d = 0;            // F, E, D: decimals; I: minimum digits
  int e = 0;            // E: exponent digits (0 = the two-or-three-digit default)
  int end = 0;          // group: index one past its last child
  std::uint32_t text_at = 0, text_size = 0;  // literal: slice of Layout::text
};

// Nodes are stored flat in source order; a group node is followed by its children.
struct Layout {
  std::vector<Node> nodes;
  std::string text;          // literal texts, quotes already undoubled
  int reversion = 0;         // node from which the layout is reused: its last top-level group
  bool reversion_has_data = false;
  std::string error;         // empty when the layout is well formed

  std::string_view literal(const Node& n) const { return std::string_view(text).substr(n.text_at, n.text_size); }
};

// Parses a layout; on a malformed one, error says what is wrong and nodes is empty.
// Numbers are capped and the work of one pass is bounded, so no layout string can make
// the writer or the reader run away.
void parse_layout(std::string_view s, Layout& out);

}  // namespace vorel::io::detail
