// The driver of a run.
#include "run/py_vorel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "io/console.h"
#include "io/report_sink.h"
#include "problems/deton.h"
#include "problems/rocket.h"
#include "problems/shck.h"
#include "problems/thermp.h"
#include "run/input.h"
#include "run/plot_rows.h"
#include "run/prepare_case.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

// Text up to, not including, the first occurrence of stop; empty when there is none.
std::string_view up_to(std::string_view text, char stop) {
  std::size_t at = text.find(stop);
  return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

void write_banner() {
  std::string rule(80, '*');
  // The first star becomes a blank, so the rule is one blank and 79 stars.
  rule[0] = ' ';
  report("(/A)", {rule});
  report("(/9X,A/19X,A/5X,A)", {"VOREL CHEMICAL EQUILIBRIUM ENGINE, RELEASE " VOREL_VERSION ", DECEMBER 2026",
                                 "BY THE VOREL DEVELOPERS",
                                 "DOCUMENTATION: README.md AND THE ENGINE DESCRIPTION OF THE SOURCE TREE"});
  report("(/A)", {rule});
}

// One clear line for a file of the run that cannot be opened: in the report when there
// is one, else on standard output.
void cannot_open(const std::string& name) {
  std::string line = " CANNOT OPEN FILE " + name + " (main)";
  // The outcome is recorded even when there is neither a report nor console output to carry the
  // line.
  run_outcome.note_fatal(OutcomeKind::cannot_open, line);
  if (reporting()) {
    report("(/A)", {line});
  } else if (kio_comm.makeio != 0) {
    console_line(line);
  }
}

// Also runs after a failed opening, when later files of the run were not reached. The conditions
// mirror those of the opening in py_vorel, so makeio and read_d must keep their values until here.
void close_files() {
  files.input.close();
  if (kio_comm.makeio != 0) files.out.close();
  files.scratch.close();
  if (kio_comm.read_d == 1) {
    files.thermo.close();
    files.trans.close();
  }
  files.plot.close();
}

void run_problem() {
  // The order decides when several flags are set: rkt wins over tp, hp and sp, and those over detn
  // and shock. With none set, nothing runs.
  if (rockt.rkt) {
    rocket();
  } else if (miscl.tp || miscl.hp || miscl.sp) {
    thermp();
  } else if (miscl.detn) {
    deton();
  } else if (miscl.shock) {
    shck();
  }
}

}  // namespace

void py_vorel(const Text<prefix_length>& prefix, const Text<file_name_length>& myfile, Int make_out_files, Int read_data) {
  // Each of the three ways out below calls end_run to match this.
  run_outcome.begin_run();
  kio_comm.makeio = make_out_files;
  kio_comm.read_d = read_data;
  kio_comm.nline = kio_comm.nlinesset < 1 ? -1 : 0;

  // Prefix "run/" and file "case1.inp" give run/case1.inp, run/case1.out and run/case1.plt. The
  // base name stops at the first dot, so "a.b.inp" reports to a.out.
  std::string p(up_to(prefix.view(), ' '));
  std::string m(up_to(myfile.view(), ' '));
  std::string b(up_to(myfile.view(), '.'));
  Text<file_name_length> infile, ofile;
  infile = p + m;
  ofile = p + b + ".out";
  cdata.pfile = p + b + ".plt";
  std::string input_name(infile.trimmed()), report_name(ofile.trimmed());

  // Tested before anything is opened, so this exit has no files to close and no report to write
  // to.
  if (!io::file_exists(input_name)) {
    if (kio_comm.makeio != 0) console_line(" " + std::string(infile.view()) + " DOES NOT EXIST");
    run_outcome.note_fatal(OutcomeKind::missing_input, input_name + " DOES NOT EXIST");
    run_outcome.end_run();
    return;
  }

  bool opened = files.input.open_read(input_name);
  std::string failed = opened ? "" : input_name;
  // Once an opening fails, the tests that follow are skipped, so failed keeps the name of the
  // first file that could not be opened.
  if (opened && kio_comm.makeio != 0 && !files.out.open_write(report_name)) opened = false, failed = report_name;
  if (opened && !files.scratch.open_replace(p + "temp.dat")) opened = false, failed = p + "temp.dat";
  if (opened && kio_comm.read_d == 1) {
    if (!files.thermo.open_update(p + "thermo.lib")) {
      opened = false, failed = p + "thermo.lib";
    } else if (!files.trans.open_update(p + "trans.lib")) {
      opened = false, failed = p + "trans.lib";
    }
  }
  if (!opened) {
    // Must come before close_files, since the message may go to the report.
    cannot_open(failed);
    close_files();
    run_outcome.end_run();
    return;
  }

  write_banner();
  miscl.newr = 0;
  Flag readok = 1;
  Flag caseok = 1;
  InsertList ensert;
  // Blanked once, ahead of the first case; the list lives outside the loop, so nothing here clears
  // it between cases.
  for (int i = 1; i <= max_inserts; ++i) ensert(i).blank();

  while (readok) {
    // Reset for each case, so that the nplt test after run_problem sees only rows of this case.
    indx.iplt = 0;
    indx.nplt = 0;
    run_outcome.begin_case();
    input(readok, caseok, ensert);
    const CaseReady ready = prepare_case(readok, caseok, ensert);
    // Leaving by break still reaches close_files and end_run; a skipped case instead goes back to
    // the readok test.
    if (ready == CaseReady::end) break;
    if (ready != CaseReady::run) continue;
    run_problem();
    if (indx.nplt > 0) write_plot_rows();
  }
  close_files();
  run_outcome.end_run();
}

}  // namespace vorel
