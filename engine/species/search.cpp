// Species selection: the products of the case's elements from the product section of
// "thermo.lib", numbered gases first and then condensed ranges, with their data, the
// component of every element and the list of species considered.
#include "species/search.h"

#include <vector>

#include "io/format.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "species/library_entries.h"
#include "species/thermo_records.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {


void storage_error() {
  report_failure(OutcomeKind::too_many_products,
                 "(/' INSUFFICIENT STORAGE FOR PRODUCTS-SEE REFDOC,'/'   PART 2, PAGE 39. (SEARCH)')");
  indx.ngc = 0;
}


// Position of a symbol among the case's elements, 0 when it is not one of them.
int case_element(const Text<2>& symbol, int nlm) {
  for (int i = 1; i <= nlm; ++i)
    if (cdata.elmt(i) == symbol) return i;
  return 0;
}

// Only list: true when the record is wanted. The list is reordered into library order as
// its species are found; a further range of the condensed phase just kept makes room for
// itself. False with ok cleared when the list has no room left.
bool take_from_only_list(const Text<15>& name, int ngc, bool& ok) {
  const int nonly = clamped(indx.nonly, max_list_names);
  int k = 0;
  for (int m = 1; m <= nonly && k == 0; ++m)
    if (names_match(name, cdata.prod(m))) k = m;
  if (k == 0) return false;
  if (ngc > 1 && cdata.prod(ngc - 1) == name) {
    if (nonly >= max_list_names) {
      ok = false;
      return false;
    }
    for (int m = nonly; m >= k; --m) cdata.prod(m + 1) = cdata.prod(m);
    indx.nonly = nonly + 1;
    cdata.prod(ngc) = name;
  } else {
    cdata.prod(k) = cdata.prod(ngc);
    cdata.prod(ngc) = name;
  }
  return true;
}

bool omitted(const Text<15>& name) {
  const int nomit = clamped(indx.nomit, max_list_names);
  for (int k = 1; k <= nomit; ++k)
    if (names_match(name, cdata.omit(k))) return true;
  return false;
}

// Atoms of the record's elements into miscr.a(., ngc); false (column cleared) when the
// formula holds an element outside the case.
bool formula_of_case(const SpeciesRecord& r, int ngc, int nlm) {
  if (r.count(1) == 0.0) return true;
  for (int p = 1; p <= 5 && r.count(p) != 0.0; ++p) {
    int i = case_element(r.symbol(p), nlm);
    if (i == 0) {
      for (int e = 1; e <= nlm; ++e) miscr.a(e, ngc) = 0.0;
      return false;
    }
    miscr.a(i, ngc) = r.count(p);
  }
  return true;
}

}  // namespace

void search() {
  if (kio_comm.read_d == 0) return;

  Array<Text<6>, max_species>& date = workspace.selection.date;  // date code of each kept species, for the list
  const int nlm = clamped(indx.nlm, max_elements);

  for (int j = 1; j <= max_species; ++j) {
    therm.h0(j) = 0.0;
    therm.s(j) = 0.0;
    comp.deln(j) = 0.0;
    for (int i = 1; i <= nlm; ++i) miscr.a(i, j) = 0.0;
  }
  for (int i = 1; i <= nlm; ++i) indx.jx(i) = 0;
  indx.ng = 0;
  int ngc = 1;  // next free species position
  int nc = 1;   // next free condensed position
  indx.ngc = 0;

  LibraryHeader header;
  if (!open_library(files.thermo, header, "SEARCH")) return;
  for (int i = 1; i <= 4; ++i) therm.tg(i) = header.tg(i);
  cdata.thdate = header.date;

  SpeciesRecord r;
  for (int i = 1; i <= header.p; ++i) {
    if (!read_entry(files.thermo, header, i, r, "SEARCH")) return;
    const bool gas = entry_kind(header, i) == SpeciesKind::gas;
    therm.mw(ngc) = r.mw;
    date(ngc) = r.date;
    if (!gas) {
      indx.ifz(nc) = r.phase;
      therm.temp(1, nc) = r.tlow;
      therm.temp(2, nc) = r.thigh;
      for (int n = 1; n <= 9; ++n) therm.cft(nc, n) = r.coef(n, 1);
    }

    if (indx.nonly != 0) {
      bool room = true;
      if (!take_from_only_list(r.name, ngc, room)) {
        if (!room) return storage_error();
        continue;
      }
    } else if (indx.nomit > 0 && omitted(r.name)) {
      continue;
    }
    if (!formula_of_case(r, ngc, nlm)) continue;

    cdata.prod(ngc) = r.name;
    if (!gas) {
      if (++nc > max_condensed_entries) return storage_error();
      if (++ngc > max_species) return storage_error();
      continue;
    }
    if (ngc > max_gases) return storage_error();
    indx.ng = ngc;
    for (int set = 1; set <= 3; ++set)
      for (int n = 1; n <= 9; ++n) therm.coef(ngc, n, set) = r.coef(n, set);
    // A single atom of a case element serves as that element's component.
    if (r.count(2) == 0.0 && r.count(1) == 1.0) {
      int e = case_element(r.symbol(1), nlm);
      if (e != 0) indx.jx(e) = trnp.jcm(e) = ngc;
    }
    ++ngc;
  }

  indx.ifz(nc) = 0;
  indx.nc = nc - 1;
  indx.ngc = ngc - 1;
  indx.ngp1 = indx.ng + 1;

  const int nonly = clamped(indx.nonly, max_list_names);
  for (int k = indx.ngc + 1; k <= nonly; ++k)
    report_warning(OutcomeKind::not_a_product, "(/' WARNING!!  ',A15,' NOT A PRODUCT IN thermo.lib FILE (SEARCH)')", {cdata.prod(k).view()});

  // Elements without a single-atom gas get an element entry of their own.
  indx.nspx = indx.ngc;
  for (int i = 1; i <= nlm; ++i) {
    if (indx.jx(i) != 0) continue;
    if (indx.nspx + 1 > max_species) return storage_error();
    const int j = ++indx.nspx;
    cdata.prod(j) = cdata.elmt(i).view();
    for (int e = 1; e <= nlm; ++e) miscr.a(e, j) = e == i ? 1.0 : 0.0;
    for (int t = 1; t <= element_table_size; ++t) {
      if (!(cdata.symbol(t) == cdata.elmt(i))) continue;
      therm.mw(j) = miscr.atwt(i) = inpt.atmwt(t);
      therm.cp(j) = 2.5;
      break;
    }
    indx.jx(i) = trnp.jcm(i) = j;
  }

  for (int i = 1; i <= nlm; ++i) {
    bool present = false;
    for (int j = 1; j <= indx.ngc && !present; ++j) present = miscr.a(i, j) != 0.0;
    if (!present) {
      report_failure(OutcomeKind::missing_products,
                     "(/' PRODUCT SPECIES CONTAINING THE ELEMENT',A3,' MISSING'//13X,'FATAL ERROR (SEARCH)')",
                     {cdata.elmt(i).view()});
      indx.ngc = 0;
      return;
    }
  }

  if (miscl.short_bn || !reporting()) return;
  std::vector<io::Item> items;
  items.reserve(2 + 2 * static_cast<std::size_t>(indx.ngc));
  items.emplace_back(cdata.thdate.view());
  for (int j = 1; j <= indx.ngc; ++j) {
    items.emplace_back(date(j).view());
    items.emplace_back(cdata.prod(j).view());
  }
  report("(/2X,'SPECIES BEING CONSIDERED IN THIS SYSTEM'/' (CONDENSED PHASE MAY HAVE NAME LISTED SEVERAL TIMES)'/"
         "'  LAST thermo.inp UPDATE: ',A10//(3(2X,A6,2X,A15)))",
         items);
}

}  // namespace vorel
