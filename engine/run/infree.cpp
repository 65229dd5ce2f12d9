// The free-form reader: input lines from the file or the buffer, split into datasets.
#include "run/infree.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr int line_length = 132;

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }
bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

// Standard formatted input of one real: optional sign, digits with or without a point,
// optional exponent introduced by E, D or a sign. Out-of-range values are refused.
bool read_number(std::string_view s, Real& value) {
  std::string text;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
  // Digits on either side of the point count together, so 5. and .5 pass while a lone point or
  // sign does not.
  int digits = 0;
  while (i < s.size() && is_digit(s[i])) text += s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    text += s[i++];
    while (i < s.size() && is_digit(s[i])) text += s[i++], ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size()) {
    char ch = s[i];
    if (ch == 'E' || ch == 'e' || ch == 'D' || ch == 'd') {
      ++i;
    } else if (ch != '+' && ch != '-') {
      return false;
    }
    // The exponent is rewritten with e because strtod knows neither D nor a bare sign: 1.5D3
    // becomes 1.5e3 and 2-4 becomes 2e-4.
    text += 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) text += s[i++];
    int exponent_digits = 0;
    while (i < s.size() && is_digit(s[i])) text += s[i++], ++exponent_digits;
    if (exponent_digits == 0 || i != s.size()) return false;
  }
  char* end = nullptr;
  Real v = std::strtod(text.c_str(), &end);
  // 1e400 overflows to infinity and is refused here; value is written only on success.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Writes a line to the report as 1X 80A1: a blank and up to 80 characters a line.
void echo(std::string_view line, int last) {
  if (!reporting()) return;
  std::string_view text = line.substr(0, static_cast<std::size_t>(last));
  do {
    std::string out = " ";
    out += text.substr(0, 80);
    files.out.write_line(out);
    text.remove_prefix(text.size() < 80 ? text.size() : 80);
  } while (!text.empty());
}

// The tokens of one dataset as they are collected.
class Collector {
 public:
  Collector(DatasetTexts& cin, Int& ncin, DatasetKinds& lcin, DatasetValues& dpin)
      : cin_(cin), ncin_(ncin), lcin_(lcin), dpin_(dpin) {}

  // Splits columns from..last (1-based) of the line into tokens.
  void tokenise(std::string_view line, int from, int last, bool keyword_open) {
    // An open keyword counts as a token already begun: prob is stored, and the rest of problem is
    // read without being kept. Its end opens entry 2, also when nothing follows prob on the line.
    keyword_ = keyword_open;
    taken_ = keyword_open ? 1 : 0;
    for (int col = from; col <= last; ++col) {
      char ch = line[col - 1];
      if (delimits(ch)) {
        if (taken_ > 0) end_token();
        continue;
      }
      take(ch);
    }
    if (taken_ > 0) end_token();
  }

 private:
  bool delimits(char ch) const {
    if (is_blank(ch)) return true;
    if (keyword_) return ch == '=';
    // What parts two tokens depends on the one being read: = ends a label but not a number, a
    // comma ends a number but not a label. So t,k=298.15,300 splits into the label t,k and the
    // numbers 298.15 and 300.
    if (ch == '=') return taken_ == 0 || lcin_(ncin_) < 0;
    if (ch == ',') return taken_ == 0 || lcin_(ncin_) > 0;
    return false;
  }

  void take(char ch) {
    if (keyword_) return;  // the rest of the keyword word is only counted
    if (full_) return;
    ++taken_;
    if (taken_ <= token_capacity) buffer_[taken_ - 1] = ch;
    if (taken_ == token_capacity + 1) warn_long_token();
    // cin keeps 15 characters for labels and messages, while a number is converted from the longer
    // buffer.
    if (taken_ <= 15) cin_(ncin_)(taken_) = ch;
    // The first character decides the kind. A number gets the index of the latest label: in
    // t=300,400 with t at entry 2, both numbers get kind 2. With no label yet the kind is 0 and
    // the number is not converted. A label gets minus its length, which grows below.
    if (taken_ == 1) {
      if (ch == '+' || ch == '-' || ch == '.' || is_digit(ch)) {
        lcin_(ncin_) = latest_label_;
      } else {
        lcin_(ncin_) = -1;
        latest_label_ = ncin_;
      }
    } else if (lcin_(ncin_) < 0) {
      lcin_(ncin_) = -taken_;
    }
  }

  void end_token() {
    if (!keyword_ && !full_ && lcin_(ncin_) > 0) convert();
    keyword_ = false;
    taken_ = 0;
    open_entry();
  }

  void convert() {
    int w = taken_ < token_capacity ? taken_ : token_capacity;
    Real value = 0.0;
    if (read_number(std::string_view(buffer_, static_cast<std::size_t>(w)), value)) {
      dpin_(ncin_) = value;
      return;
    }
    lcin_(ncin_) = 0;
    // A case name may begin with a digit, as in case=12ab, so a failed conversion after that label
    // is no cause for a warning; problem_flags takes the text.
    bool after_case = ncin_ > 1 && lcin_(ncin_ - 1) < 0 && cin_(ncin_ - 1).view().substr(0, 4) == "case";
    if (!after_case) {
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  UNACCEPTABLE NUMBER ',A15,' (INFREE)')", {cin_(ncin_).view()});
    }
  }

  void open_entry() {
    if (full_) return;
    // An empty entry is kept open after the last token, and infree takes it off at the end. At
    // capacity there is none: the last entry holds a token, so full_ tells infree to leave ncin
    // alone and take() to drop the rest.
    if (ncin_ >= dataset_capacity) {
      full_ = true;
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  MORE THAN',I4,' ENTRIES IN ONE DATASET, THE REST IS IGNORED (INFREE)')",
             {dataset_capacity});
      return;
    }
    ++ncin_;
    cin_(ncin_).blank();
    lcin_(ncin_) = 0;
    dpin_(ncin_) = 0.0;
  }

  void warn_long_token() {
    report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  TOKEN LONGER THAN',I3,' CHARACTERS, ONLY ',A24,' IS KEPT (INFREE)')",
           {token_capacity, std::string_view(buffer_, token_capacity)});
  }

 public:
  bool full() const { return full_; }
  void blank_buffer() {
    for (char& ch : buffer_) ch = ' ';
  }

 private:
  DatasetTexts& cin_;
  Int& ncin_;
  DatasetKinds& lcin_;
  DatasetValues& dpin_;
  int latest_label_ = 0;
  int taken_ = 0;
  bool keyword_ = false;
  bool full_ = false;
  char buffer_[token_capacity] = {};
};

// A line of the file that goes on after column 132 loses the rest: said once per line, since
// a value cut short there (t,k=298.15 read as 298.) would otherwise pass unnoticed.
void warn_if_cut(const std::string& text) {
  // A line given back by push_back is read twice; the first reading alone warns.
  if (!files.input.first_reading()) return;
  for (std::size_t col = line_length; col < text.size(); ++col) {
    if (is_blank(text[col])) continue;
    report_warning(OutcomeKind::input_ignored,
                   "(/' WARNING!!  LINE LONGER THAN',I4,' CHARACTERS, THE REST IS IGNORED: ',A,' (INFREE)')",
                   {line_length, std::string_view(text).substr(line_length, 24)});
    return;
  }
}

// The next input line, blank-padded or cut to 132 columns; false at the end of input.
bool next_line(Text<line_length>& line) {
  // A negative nline means input from the file. Otherwise nline is the last buffered line used, so
  // it is raised before the read.
  if (kio_comm.nline < 0) {
    std::string text;
    if (!files.input.read_line(text)) return false;
    warn_if_cut(text);
    line = text;
    return true;
  }
  kio_comm.nline += 1;
  if (kio_comm.nline > kio_comm.nlinesset || kio_comm.nline > max_input_lines) return false;
  line = kio_inp.inplines(kio_comm.nline);
  return true;
}

void push_back() {
  if (kio_comm.nline < 0) {
    files.input.step_back();
  } else {
    kio_comm.nline -= 1;
  }
}

constexpr std::string_view keywords[] = {"ther", "tran", "prob", "reac", "outp", "omit", "only", "inse"};

}  // namespace

void infree(Flag& readok, DatasetTexts& cin, Int& ncin, DatasetKinds& lcin, DatasetValues& dpin) {
  ncin = 1;
  lcin(1) = 0;
  dpin(1) = 0.0;
  Collector dataset(cin, ncin, lcin, dpin);
  Text<line_length> line;
  for (;;) {
    if (!dataset.full()) cin(ncin).blank();
    dataset.blank_buffer();
    if (!next_line(line)) {
      // Input that ends inside a dataset also lands here, so the last dataset needs a further
      // keyword, such as end, to be returned.
      readok = 0;
      return;
    }
    std::string_view text = line.view();
    int last = 1;
    for (int col = line_length; col >= 1; --col) {
      if (!is_blank(text[col - 1])) {
        last = col;
        break;
      }
    }
    int first = last;
    for (int col = 1; col <= last; ++col) {
      if (!is_blank(text[col - 1])) {
        first = col;
        break;
      }
    }
    // last == 1 covers the blank line, for which the search above finds nothing, and a line with a
    // single character in column 1.
    if (last == 1 || text[first - 1] == '!' || text[first - 1] == '#') {
      echo(text, last);
      continue;
    }
    std::string_view word = text.substr(first - 1, 4);
    bool is_end = word.substr(0, 3) == "end";
    bool is_keyword = is_end;
    for (std::string_view k : keywords) is_keyword = is_keyword || word == k;

    // A keyword met while a dataset is open belongs to the next one. The line is given back for
    // the next call to read, and the empty entry after the last token is taken off.
    if (is_keyword && ncin > 1) {
      push_back();
      if (!dataset.full()) ncin -= 1;
      return;
    }
    if (is_keyword) {
      cin(1) = word;
      // These three are complete with the keyword alone; the lines after them are left unread for
      // the caller.
      if (is_end || word == "ther" || word == "tran") {
        lcin(1) = 0;
        echo(text, last);
        return;
      }
      lcin(1) = -4;
      echo(text, last);
      dataset.tokenise(text, first + 4, last, true);
      continue;
    }
    if (ncin == 1) {
      report_failure(OutcomeKind::input_format, "(/' FATAL ERROR IN INPUT FORMAT (INFREE)')");
      readok = 0;
      return;
    }
    echo(text, last);
    dataset.tokenise(text, first, last, false);
  }
}

}  // namespace vorel
