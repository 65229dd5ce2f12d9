// Species selection: the products of the case's elements from the product section of
// "thermo.lib", numbered gases first and then condensed ranges, with their data, the
// component of every element and the list of species considered.
#include "species/search.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "io/format.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "species/library_entries.h"
#include "species/library_memory.h"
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

// The library in memory lets selection pass over most entries without looking at them:
// an entry that no only-list name stands for, one that the omit list names, or one whose
// formula holds an element outside the case, is skipped as the reading would skip it.
class LibraryLists {
 public:
  LibraryLists(const SpeciesLibrary& lib, SelectionLists& lists) : lib_(lib), lists_(lists) {
    for (int id : lists_.touched) lists_.positions[static_cast<std::size_t>(id)].clear();
    lists_.touched.clear();
    lists_.positions.resize(lib_.entries_named.size());
    lists_.omitted.assign(lib_.entries_named.size(), 0);
  }

  void index_only_list() {
    for (int id : lists_.touched) lists_.positions[static_cast<std::size_t>(id)].clear();
    lists_.touched.clear();
    const int nonly = clamped(indx.nonly, max_list_names);
    lists_.names_at.resize(max_list_names + 2);
    for (int k = 1; k <= nonly; ++k) {
      at(k) = names_for(cdata.prod(k));
      add(k, at(k));
    }
  }

  void index_omit_list() {
    const int nomit = clamped(indx.nomit, max_list_names);
    for (int k = 1; k <= nomit; ++k)
      for (int id : {library_name(lib_, cdata.omit(k).view()), starred_library_name(lib_, cdata.omit(k))})
        if (id >= 0) lists_.omitted[static_cast<std::size_t>(id)] = 1;
  }

  // First only-list position that stands for entry i, 0 when none does.
  int first_position(int i) const {
    const std::vector<int>& v = lists_.positions[static_cast<std::size_t>(name_of(i))];
    return v.empty() ? 0 : v.front();
  }
  bool omitted(int i) const { return lists_.omitted[static_cast<std::size_t>(name_of(i))] != 0; }

  // The list moved up by one place from position k, and position ngc took entry i's
  // name: the names move with their texts, and the index is made again from them.
  void shifted_up(int k, int ngc, int i) {
    const int nonly = clamped(indx.nonly, max_list_names);
    for (int m = nonly; m > k; --m) at(m) = at(m - 1);
    if (ngc <= nonly) at(ngc) = names_of_entry(i);
    for (int id : lists_.touched) lists_.positions[static_cast<std::size_t>(id)].clear();
    lists_.touched.clear();
    for (int m = 1; m <= nonly; ++m) add(m, at(m));
  }

  // The library names a text stands for: itself, and "*" followed by it.
  std::array<int, 2> names_for(const Text<15>& text) const {
    return {library_name(lib_, text.view()), starred_library_name(lib_, text)};
  }
  // Those of the name of entry i, without a look-up.
  std::array<int, 2> names_of_entry(int i) const {
    const int id = name_of(i);
    return {id, lib_.starred_of[static_cast<std::size_t>(id)]};
  }
  std::array<int, 2>& at(int k) { return lists_.names_at[static_cast<std::size_t>(k)]; }

  // Position k of the list now stands for the names `now` in place of what it stood for.
  void replace(int k, const std::array<int, 2>& now) {
    remove(k, at(k));
    at(k) = now;
    add(k, now);
  }

 private:
  int name_of(int i) const { return lib_.name_of[static_cast<std::size_t>(i - 1)]; }

  void add(int k, const std::array<int, 2>& ids) {
    for (int id : ids) {
      if (id < 0) continue;
      std::vector<int>& v = lists_.positions[static_cast<std::size_t>(id)];
      if (v.empty()) lists_.touched.push_back(id);
      v.insert(std::lower_bound(v.begin(), v.end(), k), k);
    }
  }
  void remove(int k, const std::array<int, 2>& ids) {
    for (int id : ids) {
      if (id < 0) continue;
      std::vector<int>& v = lists_.positions[static_cast<std::size_t>(id)];
      auto found = std::lower_bound(v.begin(), v.end(), k);
      if (found != v.end() && *found == k) v.erase(found);
    }
  }

  const SpeciesLibrary& lib_;
  SelectionLists& lists_;
};

// Only list from its index: the same reordering as take_from_only_list, the index kept up.
bool take_from_indexed_list(LibraryLists& index, int i, const Text<15>& name, int ngc, bool& ok) {
  const int k = index.first_position(i);
  if (k == 0) return false;
  const int nonly = clamped(indx.nonly, max_list_names);
  if (ngc > 1 && cdata.prod(ngc - 1) == name) {
    if (nonly >= max_list_names) {
      ok = false;
      return false;
    }
    for (int m = nonly; m >= k; --m) cdata.prod(m + 1) = cdata.prod(m);
    indx.nonly = nonly + 1;
    cdata.prod(ngc) = name;
    index.shifted_up(k, ngc, i);
    return true;
  }
  const std::array<int, 2> moved = ngc <= nonly ? index.at(ngc) : index.names_for(cdata.prod(ngc));
  cdata.prod(k) = cdata.prod(ngc);
  cdata.prod(ngc) = name;
  if (k != ngc) {
    index.replace(k, moved);
    if (ngc <= nonly) index.replace(ngc, index.names_of_entry(i));
  } else {
    index.replace(k, index.names_of_entry(i));
  }
  return true;
}

// Bits of the library's symbols that are elements of the case (and the overflow bit).
std::uint64_t case_mask(const SpeciesLibrary& lib, int nlm) {
  std::uint64_t mask = std::uint64_t{1} << element_mask_overflow_bit;
  for (std::size_t b = 0; b < lib.symbols.size(); ++b)
    if (case_element(lib.symbols[b], nlm) != 0) mask |= std::uint64_t{1} << b;
  return mask;
}

bool same_selection_inputs(const SelectionLists& lists, const SpeciesLibrary& lib, int nlm) {
  if (lists.kept_decoding != lib.decoding || lists.kept_elements.size() != static_cast<std::size_t>(nlm)) return false;
  for (int i = 1; i <= nlm; ++i)
    if (!(lists.kept_elements[static_cast<std::size_t>(i - 1)] == cdata.elmt(i))) return false;
  const int nomit = clamped(indx.nomit, max_list_names);
  if (lists.kept_omit.size() != static_cast<std::size_t>(nomit)) return false;
  for (int k = 1; k <= nomit; ++k)
    if (!(lists.kept_omit[static_cast<std::size_t>(k - 1)] == cdata.omit(k))) return false;
  return true;
}

void keep_selection_inputs(SelectionLists& lists, const SpeciesLibrary& lib, int nlm) {
  lists.kept_elements.assign(&cdata.elmt(1), &cdata.elmt(1) + nlm);
  const int nomit = clamped(indx.nomit, max_list_names);
  lists.kept_omit.assign(&cdata.omit(1), &cdata.omit(1) + nomit);
  lists.kept_decoding = lib.decoding;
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

  const SpeciesLibrary* lib = library_in_memory(files.thermo);
  LibraryHeader header;
  if (lib ? !library_header(*lib, files.thermo, header, "SEARCH") : !open_library(files.thermo, header, "SEARCH"))
    return;
  for (int i = 1; i <= 4; ++i) therm.tg(i) = header.tg(i);
  cdata.thdate = header.date;

  std::optional<LibraryLists> index;
  std::uint64_t elements = 0;
  if (lib) {
    index.emplace(*lib, workspace.selection.lists);
    if (indx.nonly != 0) {
      index->index_only_list();
    } else if (indx.nomit > 0) {
      index->index_omit_list();
    }
    elements = case_mask(*lib, nlm);
  }

  // Every entry met leaves its molecular weight and date code (and a condensed one its
  // range data) in the next free places; an entry passed over leaves them only when it is
  // the last one met.
  auto leave_scratch = [&](const SpeciesRecord& r, bool gas) {
    therm.mw(ngc) = r.mw;
    date(ngc) = r.date;
    if (!gas) {
      indx.ifz(nc) = r.phase;
      therm.temp(1, nc) = r.tlow;
      therm.temp(2, nc) = r.thigh;
      for (int n = 1; n <= 9; ++n) therm.cft(nc, n) = r.coef(n, 1);
    }
  };
  int passed = 0;  // the last entry met, when it was passed over
  auto settle_passed = [&] {
    if (passed == 0) return;
    leave_scratch(lib->entries[static_cast<std::size_t>(passed - 1)], entry_kind(header, passed) == SpeciesKind::gas);
  };

  // Without an only list the entries looked at depend on the library, the elements and
  // the omit list alone: kept from the last such selection, they are not sought again.
  SelectionLists& lists = workspace.selection.lists;
  const bool keepable = lib && indx.nonly == 0;
  const bool reuse = keepable && same_selection_inputs(lists, *lib, nlm);
  if (keepable && !reuse) {
    lists.kept_decoding = 0;
    lists.kept_entries.clear();
  }
  const int steps = reuse ? static_cast<int>(lists.kept_entries.size()) : header.p;

  SpeciesRecord own;
  for (int step = 1; step <= steps; ++step) {
    const int i = reuse ? lists.kept_entries[static_cast<std::size_t>(step - 1)] : step;
    const SpeciesRecord* found = &own;
    if (lib) {
      if (static_cast<std::size_t>(i) > lib->entries.size()) {
        settle_passed();
        library_entry(*lib, files.thermo, i, "SEARCH");
        return;
      }
      const bool skip = !reuse && (indx.nonly != 0 ? index->first_position(i) == 0
                                                   : (indx.nomit > 0 && index->omitted(i)) ||
                                                         (lib->element_mask[static_cast<std::size_t>(i - 1)] & ~elements) != 0);
      if (skip) {
        passed = i;
        continue;
      }
      passed = 0;
      if (keepable && !reuse) lists.kept_entries.push_back(i);
      found = &lib->entries[static_cast<std::size_t>(i - 1)];
    } else if (!read_entry(files.thermo, header, i, own, "SEARCH")) {
      return;
    }
    const SpeciesRecord& r = *found;
    const bool gas = entry_kind(header, i) == SpeciesKind::gas;
    leave_scratch(r, gas);

    if (indx.nonly != 0) {
      bool room = true;
      const bool wanted = index ? take_from_indexed_list(*index, i, r.name, ngc, room)
                                : take_from_only_list(r.name, ngc, room);
      if (!wanted) {
        if (!room) return storage_error();
        continue;
      }
    } else if (!index && indx.nomit > 0 && omitted(r.name)) {
      continue;  // (from the index, the omitted are passed over above)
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

  // The last entry, when passed over, left its values in the next free places.
  if (reuse && header.p > 0 && (lists.kept_entries.empty() || lists.kept_entries.back() != header.p))
    passed = header.p;
  settle_passed();
  if (keepable && !reuse) keep_selection_inputs(lists, *lib, nlm);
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
