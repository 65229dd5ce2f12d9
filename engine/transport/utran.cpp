// The transport library compiler: the text that follows a tran keyword line, compiled
// into "trans.lib". Each entry goes to "temp.dat" as it is read, because the entry count
// leads the library; at the end marker the count is written and the entries copied.
#include "transport/utran.h"

#include <string>

#include "io/fixed_columns.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/workspace.h"
#include "transport/trans_records.h"

namespace vorel {

namespace {

bool is_end_marker(const Text<transport_name_length>& name) { return name == "end" || name == "LAST"; }

class Compiler {
 public:
  bool run() {
    entry_.first.blank();
    entry_.second.blank();
    files.scratch.rewind();
    for (;;) {
      Step s = read_text_entry();
      if (s == Step::error) return processing_error();
      if (s == Step::end_marker) return write_library();
    }
  }

 private:
  enum class Step { next_entry, end_marker, error };

  // The names shown are those of the entry under way (the last names read).
  bool processing_error() {
    report_failure(OutcomeKind::library, "(/' ERROR IN PROCESSING trans.inp AT OR NEAR (UTRAN)'/1X,2A16)",
           {entry_.first.view(), entry_.second.view()});
    return false;
  }

  Step read_text_entry() {
    entry_.block.clear();
    std::string line;
    // The text must close with its end marker: the end of the file is an error.
    if (!files.input.read_line(line)) return Step::error;
    Text<1> letter_v, letter_c;
    Int nv = 0, nc = 0;
    if (!io::read_fixed("(2A16,2X,A1,I1,A1,I1)", line, {entry_.first, entry_.second, letter_v, nv, letter_c, nc}).ok)
      return Step::error;
    if (is_end_marker(entry_.first)) return Step::end_marker;
    if (nv < 0 || nv > transport_ranges || nc < 0 || nc > transport_ranges) return Step::error;

    int ranges[transport_properties] = {0, 0};
    for (int k = 1; k <= nv + nc; ++k) {
      if (!files.input.read_line(line)) return Step::error;
      Text<1> kind;
      Real v[transport_values] = {};
      if (!io::read_fixed("(1X,A1,2F9.2,4E15.8)", line, {kind, v[0], v[1], v[2], v[3], v[4], v[5]}).ok)
        return Step::error;
      const int p = kind(1) == 'C' ? 2 : 1;
      const int r = ++ranges[p - 1];
      if (r > transport_ranges) return Step::error;
      for (int i = 1; i <= transport_values; ++i) entry_.block(i, r, p) = v[i - 1];
    }
    count_ += 1;
    return write_entry(files.scratch, entry_) ? Step::next_entry : Step::error;
  }

  // Every scratch record is read back once before the library is touched, so that a
  // record that cannot be read leaves the former library in place. A run that does not
  // use the libraries checks the text and writes no library.
  bool write_library() {
    LibraryEntry e;
    files.scratch.rewind();
    for (int k = 1; k <= count_; ++k)
      if (read_entry(files.scratch, e) != io::RecordStatus::ok) return processing_error();
    if (!files.trans.is_open()) return true;

    files.scratch.rewind();
    files.trans.rewind();
    if (!write_count(files.trans, count_)) return write_failed();
    for (int k = 1; k <= count_; ++k) {
      if (read_entry(files.scratch, e) != io::RecordStatus::ok) return processing_error();
      if (!write_entry(files.trans, e)) return write_failed();
    }
    return true;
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
