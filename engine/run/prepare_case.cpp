// The steps between reading a case and running its problem, shared by the run driver and
// the batch entry, which both run a case the reader has just returned.
#include "run/prepare_case.h"

#include <string_view>

#include "equilibrium/carried_point.h"
#include "io/report_sink.h"
#include "run/input_checks.h"
#include "species/search.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"
#include "transport/readtr.h"

namespace vorel {

namespace {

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

}  // namespace

CaseReady prepare_case(Flag readok, Flag caseok, const InsertList& ensert) {
  record_case_read(readok, caseok);
  if (!readok) return CaseReady::end;
  // every case read, skipped or not: its values are named even when the reader gave up
  check_case_inputs();
  if (!caseok) return CaseReady::skipped;
  if (pure_fuel_conflict()) {
    report_failure(OutcomeKind::dataset, "(/' OXIDANT NOT PERMITTED WHEN SPECIFYING 100% FUEL(main)')");
    return CaseReady::skipped;
  }
  if (!set_electron_element()) return CaseReady::skipped;
  for (int n = 1; n <= reactn.nreac && n <= max_reactants; ++n) reactn.jray(n) = 0;
  search();
  if (indx.ngc == 0) {
    record_no_products();
    return CaseReady::end;
  }
  check_case_temperatures();
  miscl.newr = 0;
  if (miscl.trnspt) readtr();
  seed_estimate(1);
  insert_condensed(ensert);
  run_outcome.cases_run += 1;
  if (CaseOutcome* c = run_outcome.open_case()) c->run = true;
  return CaseReady::run;
}

}  // namespace vorel
