// The transport library compiler: the text that follows a tran keyword line (in the input
// file, or in the buffered lines the run reads), compiled into "trans.lib". Each entry
// goes to "temp.dat" as it is read, because the entry count leads the library; at the end
// marker the count is written and the entries copied. Any error leaves the former library
// as it was: an entry that cannot be used, and a text that runs into the next dataset
// without its end marker, are refused before the library is touched.
#include "transport/utran.h"

#include <cmath>
#include <string>
#include <string_view>

#include "io/fixed_columns.h"
#include "io/report_sink.h"
#include "state/input_lines.h"
#include "state/run_outcome.h"
#include "state/workspace.h"
#include "transport/trans_records.h"

namespace vorel {

namespace {

using TransportName = Text<transport_name_length>;

bool is_end_marker(const TransportName& name) { return name == "end" || name == "LAST"; }

// The keyword of the dataset a line opens, empty when it opens none. Species names never
// begin with these lower-case words, so such a line means the text lost its end marker
// and the case's own lines follow.
std::string_view dataset_keyword(std::string_view line) {
  constexpr std::string_view keywords[] = {"ther", "tran", "prob", "reac", "outp", "omit", "only", "inse"};
  const std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return {};
  const std::string_view word = line.substr(at, 4);
  for (std::string_view k : keywords)
    if (word == k) return k;
  return {};
}

constexpr std::string_view property_names[transport_properties] = {"VISCOSITY", "CONDUCTIVITY"};

class Compiler {
 public:
  bool run() {
    entry_.first.blank();
    entry_.second.blank();
    files.scratch.rewind();
    for (;;) {
      Step s = read_text_entry();
      if (s == Step::error) return false;
      if (s == Step::end_marker) return write_library();
    }
  }

 private:
  enum class Step { next_entry, end_marker, error };

  // Every message names the entry under way (the last names read), then says why when
  // there is more to say than that its lines cannot be read.
  Step processing_error() {
    report_failure(OutcomeKind::library, "(/' ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)'/1X,2A16)",
                   {entry_.first.view(), entry_.second.view()});
    return Step::error;
  }

  // before: the keyword of the dataset the text ran into; empty at the end of the input.
  Step no_end_marker(std::string_view before) {
    if (before.empty()) {
      report_failure(OutcomeKind::library,
                     "(/' ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)'/1X,2A16/"
                     "' THE INPUT ENDS BEFORE THE end MARKER: trans.lib IS LEFT AS IT WAS')",
                     {entry_.first.view(), entry_.second.view()});
    } else {
      report_failure(OutcomeKind::library,
                     "(/' ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)'/1X,2A16/"
                     "' NO end MARKER BEFORE THE ',A,' DATASET: trans.lib IS LEFT AS IT WAS')",
                     {entry_.first.view(), entry_.second.view(), before});
    }
    return Step::error;
  }

  Step bad_range(int p, int r, std::string_view what) {
    report_failure(OutcomeKind::library,
                   "(/' ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)'/1X,2A16/"
                   "1X,A,' RANGE',I2,' FROM',1PE12.4,' TO',E12.4,' K: ',A)",
                   {entry_.first.view(), entry_.second.view(), property_names[p - 1], r, entry_.block(1, r, p),
                    entry_.block(2, r, p), what});
    return Step::error;
  }

  // The ranges given must be usable: finite numbers, temperatures not below zero, the
  // upper one not below the lower one.
  Step check_ranges(const int (&given)[transport_properties]) {
    for (int p = 1; p <= transport_properties; ++p) {
      for (int r = 1; r <= given[p - 1]; ++r) {
        for (int i = 1; i <= transport_values; ++i)
          if (!std::isfinite(entry_.block(i, r, p))) return bad_range(p, r, "A NUMBER IS NOT FINITE");
        const Real tlow = entry_.block(1, r, p), thigh = entry_.block(2, r, p);
        if (tlow < 0.0 || thigh < 0.0) return bad_range(p, r, "A NEGATIVE TEMPERATURE");
        if (thigh < tlow) return bad_range(p, r, "THE RANGE RUNS BACKWARDS");
      }
    }
    return Step::next_entry;
  }

  Step read_text_entry() {
    std::string line;
    // The text must close with its end marker: the end of the input is an error.
    if (!next_input_line(line)) return no_end_marker({});
    if (std::string_view k = dataset_keyword(line); !k.empty()) return no_end_marker(k);
    entry_.block.clear();
    Text<1> letter_v, letter_c;
    Int nv = 0, nc = 0;
    if (!io::read_fixed("(2A16,2X,A1,I1,A1,I1)", line, {entry_.first, entry_.second, letter_v, nv, letter_c, nc}).ok)
      return processing_error();
    if (is_end_marker(entry_.first)) return Step::end_marker;
    if (nv < 0 || nv > transport_ranges || nc < 0 || nc > transport_ranges) return processing_error();

    int ranges[transport_properties] = {0, 0};
    for (int k = 1; k <= nv + nc; ++k) {
      if (!next_input_line(line)) return no_end_marker({});
      if (std::string_view kw = dataset_keyword(line); !kw.empty()) return no_end_marker(kw);
      Text<1> kind;
      Real v[transport_values] = {};
      if (!io::read_fixed("(1X,A1,2F9.2,4E15.8)", line, {kind, v[0], v[1], v[2], v[3], v[4], v[5]}).ok)
        return processing_error();
      const int p = kind(1) == 'C' ? 2 : 1;
      const int r = ++ranges[p - 1];
      if (r > transport_ranges) return processing_error();
      for (int i = 1; i <= transport_values; ++i) entry_.block(i, r, p) = v[i - 1];
    }
    if (check_ranges(ranges) == Step::error) return Step::error;
    count_ += 1;
    return write_entry(files.scratch, entry_) ? Step::next_entry : processing_error();
  }

  // Every scratch record is read back once before the library is touched, so that a
  // record that cannot be read leaves the former library in place. A run that does not
  // use the libraries checks the text and writes no library.
  bool write_library() {
    LibraryEntry e;
    files.scratch.rewind();
    for (int k = 1; k <= count_; ++k)
      if (read_entry(files.scratch, e) != io::RecordStatus::ok) return unreadable_scratch();
    if (!files.trans.is_open()) return true;

    files.scratch.rewind();
    files.trans.rewind();
    if (!write_count(files.trans, count_)) return write_failed();
    for (int k = 1; k <= count_; ++k) {
      if (read_entry(files.scratch, e) != io::RecordStatus::ok) return unreadable_scratch();
      if (!write_entry(files.trans, e)) return write_failed();
    }
    return true;
  }

  bool unreadable_scratch() {
    processing_error();
    return false;
  }

  bool write_failed() {
    report_failure(OutcomeKind::library, "(/' ERROR WRITING trans.lib (UTRAN)')");
    return false;
  }

  LibraryEntry entry_{};
  Int count_ = 0;
};

}  // namespace

void utran(Flag& readok) {
  Compiler compiler;
  if (!compiler.run()) readok = 0;
}

}  // namespace vorel
