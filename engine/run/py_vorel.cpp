// The driver of a run.
#include "run/py_vorel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "equilibrium/carried_point.h"
#include "io/console.h"
#include "io/report_sink.h"
#include "problems/deton.h"
#include "problems/rocket.h"
#include "problems/shck.h"
#include "problems/thermp.h"
#include "run/input.h"
#include "run/input_checks.h"
#include "run/plot_rows.h"
#include "species/search.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/single_precision.h"
#include "state/workspace.h"
#include "transport/readtr.h"

namespace vorel {

namespace {

// Text up to, not including, the first occurrence of stop; empty when there is none.
std::string_view up_to(std::string_view text, char stop) {
  std::size_t at = text.find(stop);
  return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

void write_banner() {
  std::string rule(80, '*');
  rule[0] = ' ';
  report("(/A)", {rule});
  report("(/9X,A/19X,A/5X,A)", {"VOREL CHEMICAL EQUILIBRIUM ENGINE, RELEASE 2.2.4, DECEMBER 2026",
                                 "BY THE VOREL DEVELOPERS",
                                 "DOCUMENTATION: README.md AND THE ENGINE DESCRIPTION OF THE SOURCE TREE"});
  report("(/A)", {rule});
}

// One clear line for a file of the run that cannot be opened: in the report when there
// is one, else on standard output.
void cannot_open(const std::string& name) {
  std::string line = " CANNOT OPEN FILE " + name + " (main)";
  run_outcome.note_fatal(OutcomeKind::cannot_open, line);
  if (reporting()) {
    report("(/A)", {line});
  } else if (kio_comm.makeio != 0) {
    console_line(line);
  }
}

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

// An oxidant is present but an assigned ratio of zero asks for pure fuel: every element
// must then occur in both reactant sides.
bool pure_fuel_conflict() {
  for (int k = 1; k <= indx.nof && k <= max_ratios; ++k) {
    if (inpt.oxf(k) != 0.0 || inpt.b0p(1, 1) == 0.0) continue;
    for (int i = 1; i <= indx.nlm && i <= max_elements; ++i) {
      if (inpt.b0p(i, 1) == 0.0 || inpt.b0p(i, 2) == 0.0) return true;
    }
  }
  return false;
}

// Appends the electron as the last element when ions are considered, or drops it when
// they are not. False when there is no room for it.
bool set_electron_element() {
  bool last_is_electron = indx.nlm >= 1 && indx.nlm <= max_elements && cdata.elmt(indx.nlm) == "E";
  if (miscl.ions && !last_is_electron) {
    if (indx.nlm >= max_elements) {
      report_failure(OutcomeKind::storage,
                     "(/' TOO MANY ELEMENTS TO ADD THE ELECTRON (MORE THAN',I3,') (main)')", {max_elements});
      return false;
    }
    indx.nlm += 1;
    cdata.elmt(indx.nlm) = "E ";
    inpt.b0p(indx.nlm, 1) = 0.0;
    inpt.b0p(indx.nlm, 2) = 0.0;
  } else if (!miscl.ions && last_is_electron) {
    indx.nlm -= 1;
  }
  return true;
}

void insert_condensed(const InsertList& ensert) {
  if (indx.nc == 0 || indx.nsert <= 0) return;
  for (int i = 1; i <= indx.nsert && i <= max_inserts; ++i) {
    bool found = false;
    for (int j = indx.ngc; j >= indx.ngp1 && j >= 1; --j) {
      if (j > max_species || !(cdata.prod(j).view() == ensert(i).view())) continue;
      found = true;
      if (indx.npr >= max_in_solution) {
        report_warning(OutcomeKind::not_inserted, "(/' WARNING!!! ',A16,'NOT INSERTED: MORE THAN',I3,' CONDENSED SPECIES (main)')",
               {ensert(i).view(), max_in_solution});
        break;
      }
      indx.npr += 1;
      indx.jcond(indx.npr) = j;
      if (!miscl.short_bn) report("(1X,A16,'INSERTED')", {cdata.prod(j).view()});
      break;
    }
    if (!found) report_warning(OutcomeKind::not_inserted, "(/' WARNING!!!',A16,'NOT FOUND FOR INSERTION')", {ensert(i).view()});
  }
}

// The kind of problem the case asks for, in the order of the dispatch below.
std::string problem_name() {
  if (rockt.rkt) return "rocket";
  if (miscl.hp) return miscl.vol ? "uv" : "hp";
  if (miscl.tp) return miscl.vol ? "tv" : "tp";
  if (miscl.sp) return miscl.vol ? "sv" : "sp";
  if (miscl.detn) return "deton";
  if (miscl.shock) return "shock";
  return "";
}

// The case the reader has just returned. At the end of the input a case that holds no
// error is no case at all, and the errors of one that does end the run.
void record_case_read(Flag readok, Flag caseok) {
  CaseOutcome* c = run_outcome.open_case();
  if (!c) return;
  if (!readok) {
    run_outcome.fatal_from_case();
    run_outcome.drop_case();
    return;
  }
  run_outcome.cases_read += 1;
  c->read = true;
  c->name = cdata.case_bn.trimmed();
  c->problem = problem_name();
  // Every ratio, pressure (or volume) and temperature of an assigned-state case is a point.
  if (caseok && !rockt.rkt && (miscl.tp || miscl.hp || miscl.sp))
    c->points_assigned = clamped(indx.nof, max_ratios) * clamped(indx.np, max_pressures) * clamped(indx.nt, max_temperatures);
}

// Species selection found no product: the run ends, for the reason search gave.
void record_no_products() {
  CaseOutcome* c = run_outcome.open_case();
  if (c && c->messages.empty())
    run_outcome.note(OutcomeKind::missing_products, "NO PRODUCT SPECIES FOR THE CASE (main)");
  run_outcome.fatal_from_case();
}

void run_problem() {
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
  run_outcome.begin_run();
  kio_comm.makeio = make_out_files;
  kio_comm.read_d = read_data;
  kio_comm.nline = kio_comm.nlinesset < 1 ? -1 : 0;

  std::string p(up_to(prefix.view(), ' '));
  std::string m(up_to(myfile.view(), ' '));
  std::string b(up_to(myfile.view(), '.'));
  Text<file_name_length> infile, ofile;
  infile = p + m;
  ofile = p + b + ".out";
  cdata.pfile = p + b + ".plt";
  std::string input_name(infile.trimmed()), report_name(ofile.trimmed());

  if (!io::file_exists(input_name)) {
    if (kio_comm.makeio != 0) console_line(" " + std::string(infile.view()) + " DOES NOT EXIST");
    run_outcome.note_fatal(OutcomeKind::missing_input, input_name + " DOES NOT EXIST");
    run_outcome.end_run();
    return;
  }

  bool opened = files.input.open_read(input_name);
  std::string failed = opened ? "" : input_name;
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
  for (int i = 1; i <= max_inserts; ++i) ensert(i).blank();

  while (readok) {
    indx.iplt = 0;
    indx.nplt = 0;
    run_outcome.begin_case();
    input(readok, caseok, ensert);
    record_case_read(readok, caseok);
    // every case read, skipped or not: its values are named even when the reader gave up
    if (readok) check_case_inputs();
    if (caseok && readok) {
      if (pure_fuel_conflict()) {
        report_failure(OutcomeKind::dataset, "(/' OXIDANT NOT PERMITTED WHEN SPECIFYING 100% FUEL(main)')");
        continue;
      }
      if (!set_electron_element()) continue;
      for (int n = 1; n <= reactn.nreac && n <= max_reactants; ++n) reactn.jray(n) = 0;
      search();
      if (indx.ngc == 0) {
        record_no_products();
        break;
      }
      check_case_temperatures();
      miscl.newr = 0;
      if (miscl.trnspt) readtr();
      seed_estimate(1);
      insert_condensed(ensert);
      run_outcome.cases_run += 1;
      if (CaseOutcome* c = run_outcome.open_case()) c->run = true;
      run_problem();
      if (indx.nplt > 0) write_plot_rows();
    }
  }
  close_files();
  run_outcome.end_run();
}

}  // namespace vorel
