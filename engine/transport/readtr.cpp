// Transport species of a case: the pure-species and binary entries of "trans.lib" whose
// species are gases of the case, written with their species numbers to "temp.dat" for the
// mixture properties of every point, and listed in the report.
#include "transport/readtr.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/workspace.h"
#include "transport/trans_records.h"

namespace vorel {

namespace {

constexpr int pure_names_per_group = 6;  // pure-species names printed together

using TransportName = Text<transport_name_length>;

// The first gas that a library name stands for: the name itself, or "*" followed by the
// name; 0 when there is none.
int gas_of(const TransportName& name) {
  char starred[transport_name_length + 1];
  starred[0] = '*';
  std::memcpy(starred + 1, name.c, transport_name_length);
  const std::string_view as_starred(starred, transport_name_length + 1);
  const int ng = clamped(indx.ng, max_species);
  for (int j = 1; j <= ng; ++j)
    if (name == cdata.prod(j) || same_text(as_starred, cdata.prod(j).view())) return j;
  return 0;
}

bool listing() { return !miscl.short_bn && reporting(); }

// An entry that a damaged file could have produced: a name with bytes that are not
// printable text, a number that is not finite, or a temperature range that runs backwards.
bool plausible(const LibraryEntry& e) {
  for (const auto* name : {&e.first, &e.second})
    for (char c : name->c)
      if (c < ' ' || c > '~') return false;
  for (Real x : e.block.v)
    if (!std::isfinite(x)) return false;
  for (int p = 1; p <= transport_properties; ++p)
    for (int r = 1; r <= transport_ranges; ++r)
      if (e.block(2, r, p) != 0.0 && (e.block(1, r, p) < 0.0 || e.block(2, r, p) < e.block(1, r, p))) return false;
  return true;
}

std::string library_name() { return files.trans.path().empty() ? std::string("trans.lib") : files.trans.path(); }

// A library the case cannot read whole is a failure of the run, not a remark of the
// report: the properties come from what was read and from estimates.
void library_error(io::RecordStatus st) {
  report_failure(OutcomeKind::library, "(/' ERROR READING ',A,': ',A,' (READTR)')", {library_name(), io::describe(st)});
}

}  // namespace

void readtr() {
  if (kio_comm.read_d == 0) return;
  trnp.ntape = 0;
  files.trans.rewind();
  files.scratch.rewind();
  if (listing()) report("(/' SPECIES WITH TRANSPORT PROPERTIES'//8X,'PURE SPECIES'/)");

  std::vector<TransportName> pending;
  std::vector<TransportName> pairs;  // the listed pairs, two names each
  int unlisted = 0;
  auto print_pending = [&]() {
    if (listing()) {
      std::vector<io::Item> items;
      for (const TransportName& n : pending) items.emplace_back(n.view());
      report("(4(2X,A16))", items);
    }
    pending.clear();
  };

  Int count = 0;
  io::RecordStatus st = read_count(files.trans, count);
  if (st != io::RecordStatus::ok) {
    library_error(st);
  } else if (count < 0) {
    report_failure(OutcomeKind::library, "(/' ERROR READING ',A,': NEGATIVE ENTRY COUNT (READTR)')", {library_name()});
    st = io::RecordStatus::bad_length;
  }
  LibraryEntry e;
  for (int k = 1; st == io::RecordStatus::ok && k <= count; ++k) {
    st = read_entry(files.trans, e);
    if (st != io::RecordStatus::ok) {
      // A library cut short or damaged: what was read stays in use, nothing more is read.
      library_error(st == io::RecordStatus::end_of_file ? io::RecordStatus::truncated : st);
      break;
    }
    const bool usable = plausible(e);
    if (!usable)
      report_failure(OutcomeKind::library, "(/' ERROR READING ',A,': ENTRY',I6,' IS DAMAGED AND LEFT OUT (READTR)')",
                     {library_name(), k});
    const int j = usable ? gas_of(e.first) : 0;
    if (j != 0) {
      CaseEntry c{j, j, e.block};
      bool kept = false;
      if (e.second == "") {
        pending.push_back(e.first);
        kept = true;
      } else if (const int j2 = gas_of(e.second); j2 != 0) {
        c.second = j2;
        if (static_cast<int>(pairs.size()) < 2 * max_listed_pairs) {
          pairs.push_back(e.first);
          pairs.push_back(e.second);
        } else {
          unlisted += 1;
        }
        kept = true;
      }
      if (kept) {
        write_entry(files.scratch, c);
        trnp.ntape += 1;
      }
    }
    if (static_cast<int>(pending.size()) == pure_names_per_group || (!pending.empty() && k == count)) print_pending();
  }
  if (!pending.empty()) print_pending();

  if (listing()) {
    report("(/'     BINARY INTERACTIONS'/)");
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) report("(5X,2A16)", {pairs[k].view(), pairs[k + 1].view()});
    if (unlisted > 0) report("(5X,'AND',I5,' MORE BINARY INTERACTIONS, NOT LISTED (READTR)')", {unlisted});
  }
  report("()");
}

}  // namespace vorel
