// What happened in the last run: the cases read and run, each point's result and the
// engine's messages of every failure, and the error that ended the run early. Recorded
// where the failures happen, so it is the same whether or not the report is written.
// Engine state outside the state blocks, kept apart from them: the module views the
// blocks byte for byte, and callers read this record to learn whether a run worked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include <initializer_list>
#include <span>

#include "io/format.h"

namespace vorel {

// What a failure was, so that callers need not match message texts. The numbers are
// stable; append new kinds at the end.
enum class OutcomeKind : int {
  none = 0,
  missing_input = 1,        // the input file does not exist
  cannot_open = 2,          // a file of the run cannot be opened or created
  input_format = 3,         // a line outside any dataset: reading stops
  dataset = 4,              // a dataset or keyword error: the case is skipped
  reactants = 5,            // a reactant that cannot be processed
  library = 6,              // thermo.inp cannot be compiled, thermo.lib cannot be read or written
  storage = 7,              // more species, elements or equations than a case can hold
  missing_products = 8,     // an element without a product species, or no product at all
  unsolvable_state = 9,     // the state blocks do not describe a point that can be solved
  singular_matrix = 10,     // the iteration matrix is singular
  iteration_limit = 11,     // the iteration did not converge within its passes
  condensed_set = 12,       // the set of condensed species did not settle
  insert_needed = 13,       // a condensed product should have been inserted from the start
  electron_balance = 14,    // the electron balance did not converge
  temperature_range = 15,   // the point lies outside the temperature range of the species data
  stopped = 16,             // "CALCULATIONS STOPPED AFTER POINT n"
  derivative_singular = 17,  // the derivative system is singular: frozen values stand in
  too_many_products = 18,    // the case's elements make more product species than a case holds
  // Warnings: the run goes on and the point or case keeps its results.
  low_gas_fraction = 19,     // "RESULTS MAY BE WRONG ... LOW MOLE FRACTION OF GASES"
  reduced_components = 20,   // a point solved with a reduced set of components
  input_ignored = 21,        // a label, number or value of a dataset that the reader passed over
  not_a_product = 22,        // a name of an only dataset that the library has no product of
  amount_missing = 23,       // a reactant without an amount: 100 weight percent assumed
  not_inserted = 24,         // a name of an insert dataset that could not be inserted
  point_omitted = 25,        // an assigned point the problem left out (its message says why)
  no_convergence = 26        // an iteration around the point gave up: its answer is not reliable
};

// The identifier of a kind ("iteration_limit"); "none" for an unknown number.
std::string_view outcome_kind_name(OutcomeKind kind);

enum class PointStatus : int {
  converged = 1,  // in the results
  failed = 2,     // dropped from the results
  stopped = 3,    // in the results but out of the data's temperature range: the problem stops
  unreliable = 4  // in the results, but the engine says its answer is not reliable
};

// Which of its problem's assigned points a point is, so that a caller can tell every
// result apart without counting columns: the numbers are stable; append new kinds.
enum class StationKind : int {
  point = 0,           // an assigned state: its ratio, pressure and temperature say which
  chamber = 1,         // a rocket's infinite-area chamber
  throat = 2,
  pressure_ratio = 3,  // an exit at the assigned Pinf/P (Pinj/P with a finite-area combustor)
  subsonic = 4,        // an exit at a subsonic area ratio
  supersonic = 5,      // an exit at a supersonic area ratio
  injector = 6,        // the finite-area combustor's injector face
  combustor_end = 7,   // the finite-area combustor's end, at the contraction ratio
  infinite_area = 8,   // the infinite-area chamber the finite-area iteration passes through
  detonation = 9,      // the burned gas of a Chapman-Jouguet detonation
  incident = 10,       // the gas behind an incident shock
  reflected = 11       // the gas behind the shock reflected from a closed end
};

// The station kind's identifier ("pi/p", "sup", ...).
std::string_view station_kind_name(StationKind kind);

struct Station {
  StationKind kind = StationKind::point;
  int index = 0;          // 1-based in the list of its kind as the input gives it (0: none)
  double assigned = 0.0;  // the value assigned to it: Pinf/P, A/At, u1 (0: none)
  bool frozen = false;    // computed with a frozen composition
  bool operator==(const Station&) const = default;
};

struct OutcomeMessage {
  OutcomeKind kind = OutcomeKind::none;
  std::string text;  // the message's lines, trimmed, blanks collapsed, joined by one blank
};

struct PointOutcome {
  int number = 0;       // 1-based, in the order the case ran its points
  int ratio = 0;        // which mixture ratio of the case (1-based), pressure and temperature
  int ip = 0;           // indices (indx.ip, indx.it) the point was asked for
  int it = 0;
  int column = 0;       // the report column (indx.npt) it was computed in
  double t = 0.0;       // the assigned (or estimated) temperature, K, at entry
  double p = 0.0;       // the assigned pressure, bar, at entry
  double oxf = 0.0;     // the oxidant-to-fuel ratio
  Station station;      // which assigned point of its problem it is
  PointStatus status = PointStatus::converged;
  PointStatus verdict = PointStatus::converged;  // said of it by its problem while it ran
  OutcomeKind kind = OutcomeKind::none;  // why it failed or stopped
  std::vector<OutcomeMessage> messages;
  std::vector<OutcomeMessage> warnings;  // said of the point, whatever its status
};

struct CaseOutcome {
  int number = 0;                 // 1-based, in the order the cases are read
  std::string name;               // the case's name from its prob dataset, trimmed
  std::string problem;            // "tp", "hp", "sp", "tv", "uv", "sv", "rocket", "deton", "shock", or ""
  bool read = false;              // its end dataset was reached
  bool run = false;               // a problem was started for it
  int points_assigned = 0;        // points its assigned-state problem asks for (0: other kinds)
  int ratios = 0;                 // mixture ratios begun
  std::vector<PointOutcome> points;
  std::vector<OutcomeMessage> messages;  // errors outside any point: the case was skipped or ended
  std::vector<OutcomeMessage> warnings;  // warnings outside any point (the reader's, species selection)
  // Values of the input that no problem can mean (a negative pressure, an area ratio below
  // 1 ...): kept here, not in the report, which stays as the engine writes it, so that a
  // caller can refuse the case naming the keyword, the value and the fix.
  std::vector<OutcomeMessage> rejected;
};

struct RunOutcome {
  // A point or a case can write the same message many times over; the record keeps the
  // first ones and counts the rest.
  static constexpr std::size_t max_messages = 16;

  bool running = false;  // within a run of the driver: only then is anything recorded
  int runs = 0;          // runs of the driver begun in the process
  int cases_read = 0;
  int cases_run = 0;
  std::vector<OutcomeMessage> fatal;  // the error that ended the run early, empty if none
  std::vector<OutcomeMessage> warnings;  // warnings before the first case
  std::vector<CaseOutcome> cases;
  int messages_dropped = 0;
  // The station the problem computes now: every point begun takes it.
  Station station;

  void reset();

  // Recording, used by the driver and at the failure sites. All do nothing outside a run.
  void begin_run();
  void end_run();
  CaseOutcome* open_case();  // the case being read or run, nullptr when none
  void begin_case();
  void drop_case();          // the case being read held nothing (the end of the input)
  void begin_ratio();
  void begin_point(int ip, int it, int column, double t, double p, double oxf);
  void end_point(PointStatus status);
  // The last point at a station of the open case now lies in another column (a result
  // moved there); nothing when there is none.
  void move_point(StationKind kind, int column);
  void note(OutcomeKind kind, std::string_view text);
  void note_fatal(OutcomeKind kind, std::string_view text);
  void note_rejected(std::string_view text);  // to the open case
  void note_warning(OutcomeKind kind, std::string_view text);  // to the open point, case or run
  void fatal_from_case();   // the open case's errors end the run

  // The list a message (note) or a warning (note_warning) would go to now; nullptr
  // outside a run.
  std::vector<OutcomeMessage>* message_list();
  std::vector<OutcomeMessage>* warning_list();

  bool point_open = false;  // between begin_point and end_point
};

// The record lives in the engine workspace (state/workspace.h), as run_outcome.

// The message of a failure: written to the report like report(), and noted in the run's
// outcome whether or not the report is written.
void report_failure(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items);
inline void report_failure(OutcomeKind kind, std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report_failure(kind, layout, std::span<const io::Item>(items.begin(), items.size()));
}

// An assigned point left out or given up at the current station: a failed point of its
// own with this message (written to the report like report()), in no column.
void report_dropped_point(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items);
inline void report_dropped_point(OutcomeKind kind, std::string_view layout,
                                 std::initializer_list<io::Item> items = {}) {
  report_dropped_point(kind, layout, std::span<const io::Item>(items.begin(), items.size()));
}
inline void report_omitted_point(std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report_dropped_point(OutcomeKind::point_omitted, layout, std::span<const io::Item>(items.begin(), items.size()));
}

// Said by a problem of the point it has just computed at the current station (the open
// point, else the last one recorded there): written to the report like report() and noted
// with the point, whose status becomes `status` (failed, stopped or unreliable) unless its
// own end is worse.
void report_point_verdict(PointStatus status, OutcomeKind kind, std::string_view layout,
                          std::span<const io::Item> items);
inline void report_point_verdict(PointStatus status, OutcomeKind kind, std::string_view layout,
                                 std::initializer_list<io::Item> items = {}) {
  report_point_verdict(status, kind, layout, std::span<const io::Item>(items.begin(), items.size()));
}

// A warning: written to the report like report(), and noted among the warnings of the
// open point (or case, or run) whether or not the report is written.
void report_warning(OutcomeKind kind, std::string_view layout, std::span<const io::Item> items);
inline void report_warning(OutcomeKind kind, std::string_view layout, std::initializer_list<io::Item> items = {}) {
  report_warning(kind, layout, std::span<const io::Item>(items.begin(), items.size()));
}

// Records one equilibrium point for as long as it lives. At its end the point failed when
// the column counter dropped below its value at entry, and was stopped when the
// temperature was set to 0 while the point stayed in the results.
class PointRecord {
 public:
  PointRecord(int ip, int it, double t, double p, double oxf, const std::int32_t& column, const double& tt);
  ~PointRecord();
  PointRecord(const PointRecord&) = delete;
  PointRecord& operator=(const PointRecord&) = delete;

 private:
  const std::int32_t& column_;
  const double& tt_;
  std::int32_t entry_column_;
};

}  // namespace vorel
