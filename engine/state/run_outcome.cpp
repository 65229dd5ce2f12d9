/*
 * Keeps the record of a run as a tree of cases, points and messages, filled in while the engine
 * works. A run is begun first, then a case, then its ratios and points; what is noted goes to the
 * innermost of these open at that moment. The report functions write a message to the report and
 * file the same text in the record, and outside a run they only write it. PointRecord ties a
 * point's begin and end to a scope, and its end turns the column counter and temperature into a
 * status.
 */
#include "state/run_outcome.h"

#include "io/report_sink.h"
#include "state/blocks.h"
#include "state/workspace.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace vorel {


namespace {

// By OutcomeKind number.
constexpr std::string_view kind_names[] = {
    "none",           "missing_input",    "cannot_open",      "input_format",      "dataset",
    "reactants",      "library",          "storage",          "missing_products",  "unsolvable_state",
    "singular_matrix", "iteration_limit", "condensed_set",    "insert_needed",     "electron_balance",
    "temperature_range", "stopped",       "derivative_singular", "too_many_products", "low_gas_fraction",
    "reduced_components", "input_ignored", "not_a_product",     "amount_missing",    "not_inserted",
    "point_omitted",  "no_convergence"};
// Names are looked up by position, so they must keep the enum's order; this checks only their
// number. It is tied to the last enumerator and must move on when a kind is appended.
static_assert(std::size(kind_names) == static_cast<std::size_t>(OutcomeKind::no_convergence) + 1,
              "one name per kind");

// By StationKind number: the labels of the input where there is one.
constexpr std::string_view station_names[] = {"point",   "chamber",  "throat",        "pi/p",
                                              "sub",     "sup",      "injector",      "comb_end",
                                              "infinite_area", "detonation", "incident", "reflected"};
static_assert(std::size(station_names) == static_cast<std::size_t>(StationKind::reflected) + 1,
              "one name per station kind");

// The lines of a message as one line: each trimmed, runs of blanks made one, empty lines
// left out (a message begins with one).
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      blank = true;
      continue;
    }
    // A blank is written only when another character follows, which trims both ends: "\n A  B \n"
    // becomes "A B".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Once a list holds 16 messages, further ones only raise the count in dropped.
void add(std::vector<OutcomeMessage>& list, OutcomeKind kind, std::string_view text, int& dropped) {
  if (list.size() >= RunOutcome::max_messages) {
    ++dropped;
    return;
  }
  list.push_back({kind, one_line(text)});
}

}  // namespace

std::string_view outcome_kind_name(OutcomeKind kind) {
  // A negative number becomes a huge unsigned one here, so the single bound below catches it too
  // and gives "none".
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(kind_names) ? kind_names[i] : kind_names[0];
}

std::string_view station_kind_name(StationKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  return i < std::size(station_names) ? station_names[i] : station_names[0];
}

void RunOutcome::reset() { *this = RunOutcome{}; }

void RunOutcome::begin_run() {
  // The count of runs is saved across the reset, which clears everything else.
  const int run = runs + 1;
  reset();
  runs = run;
  running = true;
}

void RunOutcome::end_run() {
  point_open = false;
  running = false;
}

// A case stays open until the next one begins or the run ends. The pointer is into the vector, so
// it must not be held across begin_case or drop_case.
CaseOutcome* RunOutcome::open_case() { return running && !cases.empty() ? &cases.back() : nullptr; }

void RunOutcome::begin_case() {
  if (!running) return;
  CaseOutcome c;
  c.number = static_cast<int>(cases.size()) + 1;
  cases.push_back(std::move(c));
  // The station is cleared so that the new case's points don't inherit the last case's.
  station = Station{};
}

// Since numbers come from the list's size, the next case takes the number of the one dropped.
void RunOutcome::drop_case() {
  if (running && !cases.empty()) cases.pop_back();
}

void RunOutcome::begin_ratio() {
  if (CaseOutcome* c = open_case()) ++c->ratios;
}

void RunOutcome::begin_point(int ip, int it, int column, double t, double p, double oxf) {
  CaseOutcome* c = open_case();
  if (!c) return;
  // A point tried again (the same ratio, pressure, temperature, station and column at
  // once: a restart, a rocket's throat correction or area iteration, a shock's trial
  // state) replaces the attempt before it.
  if (!c->points.empty()) {
    // Only the latest point is compared. Removing it also discards its messages, and the new
    // attempt gets its number: with three points recorded, a retry of the third is again number 3.
    const PointOutcome& last = c->points.back();
    if (last.ratio == c->ratios && last.ip == ip && last.it == it && last.column == column && last.station == station)
      c->points.pop_back();
  }
  PointOutcome point;
  point.number = static_cast<int>(c->points.size()) + 1;
  point.ratio = c->ratios;
  point.ip = ip;
  point.it = it;
  point.column = column;
  point.t = t;
  point.p = p;
  point.oxf = oxf;
  point.station = station;
  c->points.push_back(std::move(point));
  point_open = true;
}

namespace {

// The message that decided a point's end: the last before the closing "CALCULATIONS STOPPED".
OutcomeKind decisive_kind(const PointOutcome& point) {
  // A singular derivative system is passed over as well, since the point goes on with frozen
  // values. Messages iteration_limit, then stopped, give iteration_limit; with no deciding message
  // the kind is stopped.
  OutcomeKind kind = OutcomeKind::stopped;
  for (const OutcomeMessage& m : point.messages) {
    if (m.kind != OutcomeKind::stopped && m.kind != OutcomeKind::derivative_singular) kind = m.kind;
  }
  return kind;
}

}  // namespace

void RunOutcome::end_point(PointStatus status) {
  CaseOutcome* c = open_case();
  // With no point open this does nothing, so a second end leaves the first result alone.
  if (!c || !point_open || c->points.empty()) return;
  point_open = false;
  PointOutcome& point = c->points.back();
  // A verdict given while the point ran counts only if the point itself converged; a failed or
  // stopped end stands.
  if (status == PointStatus::converged) status = point.verdict;
  point.status = status;
  point.kind = OutcomeKind::none;
  if (status == PointStatus::converged) return;
  point.kind = decisive_kind(point);
}

void RunOutcome::move_point(StationKind kind, int column) {
  CaseOutcome* c = open_case();
  if (!c) return;
  // Searched from the back, so the newest point of that station kind is moved, whatever its index.
  for (auto p = c->points.rbegin(); p != c->points.rend(); ++p) {
    if (p->station.kind == kind) {
      p->column = column;
      return;
    }
  }
}

// The returned list belongs to a case, a point or the run, and adding a case or point may
// invalidate the pointer.
std::vector<OutcomeMessage>* RunOutcome::message_list() {
  if (!running) return nullptr;
  CaseOutcome* c = open_case();
  if (!c) return &fatal;  // before the first case: the run ends
  if (point_open && !c->points.empty()) return &c->points.back().messages;
  return &c->messages;
}

std::vector<OutcomeMessage>* RunOutcome::warning_list() {
  if (!running) return nullptr;
  CaseOutcome* c = open_case();
  if (!c) return &warnings;
  if (point_open && !c->points.empty()) return &c->points.back().warnings;
  return &c->warnings;
}

void RunOutcome::note(OutcomeKind kind, std::string_view text) {
  if (std::vector<OutcomeMessage>* list = message_list()) add(*list, kind, text, messages_dropped);
}

void RunOutcome::note_warning(OutcomeKind kind, std::string_view text) {
  if (std::vector<OutcomeMessage>* list = warning_list()) add(*list, kind, text, messages_dropped);
}

void RunOutcome::note_rejected(std::string_view text) {
  if (CaseOutcome* c = open_case()) add(c->rejected, OutcomeKind::dataset, text, messages_dropped);
}

void RunOutcome::note_fatal(OutcomeKind kind, std::string_view text) {
  if (running) add(fatal, kind, text, messages_dropped);
}

// Copies only the messages kept on the case itself, not those of its points, and leaves the
// originals in place.
void RunOutcome::fatal_from_case() {
  CaseOutcome* c = open_case();
  if (!c) return;
  for (const OutcomeMessage& m : c->messages) add(fatal, m.kind, m.text, messages_dropped);
}

// The column and temperature are held by reference, to be read again at destruction, so both
// variables must outlive this object. The column at entry is copied for comparison.
PointRecord::PointRecord(int ip, int it, double t, double p, double oxf, const std::int32_t& column,
                         const double& tt)
    : column_(column), tt_(tt), entry_column_(column) {
  run_outcome.begin_point(ip, it, column, t, p, oxf);
}

PointRecord::~PointRecord() {
  PointStatus status = PointStatus::converged;
  // Tested first, so a dropped point counts as failed even if its temperature is also 0. Entered
  // at column 3 and left at 2, it failed.
  if (column_ < entry_column_) {
    status = PointStatus::failed;
  } else if (tt_ == 0.0) {
    // Exact comparison works because 0 is assigned as a mark, not computed.
    status = PointStatus::stopped;
  }
  run_outcome.end_point(status);
}

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return text;
}

// Writes the message to the report and keeps it in the list, formatted once for both;
// a full list only counts it (its text would not be kept).
void record(std::vector<OutcomeMessage>* list, OutcomeKind kind, std::string_view layout,
            std::span<const io::Item> items) {
  // Without a list, or with a full one, the message still reaches the report.
  if (!list || list->size() >= RunOutcome::max_messages) {
    if (list) ++run_outcome.messages_dropped;
    return report(layout, items);
  }
  const std::vector<std::string> lines = io::format(layout, items);
  report_lines(lines);
  add(*list, kind, joined(lines), run_outcome.messages_dropped);
}

}  // namespace

void report_failure(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items) {
  record(run_outcome.message_list(), kind, layout, items);
}

void report_dropped_point(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items) {
  if (!run_outcome.running) return report(layout, items);
  // Opening the point first makes it the target of report_failure, and end_point then takes its
  // kind from that message. Column 0 means none. A further drop straight after it with the same
  // ratio, indices and station replaces it.
  run_outcome.begin_point(indx.ip, indx.it, 0, miscr.tt, miscr.pp, miscr.oxfl);
  report_failure(kind, layout, items);
  run_outcome.end_point(PointStatus::failed);
}

void report_point_verdict(PointStatus status, OutcomeKind kind, std::string_view layout,
                          std::span<const io::Item> items) {
  CaseOutcome* c = run_outcome.open_case();
  PointOutcome* point = nullptr;
  // A closed point qualifies only if it lies at the current station; otherwise the verdict would
  // fall on a point computed for another one.
  if (c && !c->points.empty() && (run_outcome.point_open || c->points.back().station == run_outcome.station))
    point = &c->points.back();
  if (!point) return report(layout, items);
  const std::vector<std::string> lines = io::format(layout, items);
  report_lines(lines);
  if (point->messages.size() < RunOutcome::max_messages)
    add(point->messages, kind, joined(lines), run_outcome.messages_dropped);
  else
    ++run_outcome.messages_dropped;
  if (run_outcome.point_open) {
    point->verdict = status;  // its end applies it
    return;
  }
  // A point already failed or stopped keeps its status and kind, though the message is still added
  // to it. The kind is worked out after that addition, so the new message can decide it.
  if (point->status == PointStatus::converged || point->status == PointStatus::unreliable) {
    point->status = status;
    point->kind = decisive_kind(*point);
  }
}

void report_warning(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items) {
  record(run_outcome.warning_list(), kind, layout, items);
}

}  // namespace vorel
