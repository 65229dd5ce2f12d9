#include "run/batch_case.h"

#include <string>

#include "run/input.h"
#include "run/prepare_case.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

void close_libraries() {
  files.thermo.close();
  files.trans.close();
}

bool open_libraries(const std::string& prefix) {
  for (auto [file, name] : {std::pair{&files.thermo, "thermo.lib"}, std::pair{&files.trans, "trans.lib"}}) {
    if (file->open_update(prefix + name)) continue;
    run_outcome.note_fatal(OutcomeKind::cannot_open, " CANNOT OPEN FILE " + prefix + name + " (main)");
    return false;
  }
  return true;
}

}  // namespace

bool open_batch_case(std::string_view directory, std::string_view scratch_directory) {
  files.close_all();
  run_outcome.begin_run();
  kio_comm.makeio = 0;
  kio_comm.read_d = 1;
  kio_comm.nline = 0;
  if (kio_comm.nlinesset < 1) {
    run_outcome.note_fatal(OutcomeKind::missing_input, "NO INPUT LINES FOR THE BATCH");
    return false;
  }
  if (!open_libraries(std::string(directory))) {
    close_libraries();
    return false;
  }
  miscl.newr = 0;
  Flag readok = 1;
  Flag caseok = 1;
  InsertList ensert;
  for (int i = 1; i <= max_inserts; ++i) ensert(i).blank();
  indx.iplt = 0;
  indx.nplt = 0;
  run_outcome.begin_case();
  input(readok, caseok, ensert);
  // The case's transport entries go through "temp.dat" to every point.
  const std::string scratch = std::string(scratch_directory) + "temp.dat";
  if (readok && caseok && miscl.trnspt && !files.scratch.open_replace(scratch)) {
    run_outcome.note_fatal(OutcomeKind::cannot_open, " CANNOT OPEN FILE " + scratch + " (main)");
    close_libraries();
    return false;
  }
  const CaseReady ready = prepare_case(readok, caseok, ensert);
  // The libraries stay open: the unburned gas of a shock or detonation may take a
  // reactant's data from them at its first point.
  return ready == CaseReady::run;
}

void close_batch_case() {
  files.close_all();
  run_outcome.end_run();
}

}  // namespace vorel
