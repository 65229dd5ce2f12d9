// Reactant processing: the case's elements in the order the reactants bring them, and
// for the oxidant (kind 1) and the fuel (kind 2) their element amounts per kilogram,
// enthalpy, molecular weight, density and valence sums. Reactants without a formula, or
// whose enthalpy comes from the library, are looked up in "thermo.lib".
#include "species/react.h"

#include <cmath>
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

void fail() { indx.nlm = 0; }

bool empty_set(const SpeciesRecord& r, int set) {
  for (int k = 1; k <= coefficient_count; ++k)
    if (r.coef(k, set) != 0.0) return false;
  return true;
}

// h/R of a library range at T, in this nesting.
double enthalpy(const SpeciesRecord& r, int set, double t) {
  auto a = [&](int k) { return r.coef(k, set); };
  return ((((a(7) / 5.0 * t + a(6) * 0.25) * t + a(5) / 3.0) * t + a(4) * 0.5) * t + a(3)) * t - a(1) / t +
         a(2) * miscr.tln + a(8);
}

// Finds reactant n in the library, takes its formula and, when its temperature is known,
// its enthalpy. False when the reactant cannot be served (message written).
bool look_up(int n) {
  double t = reactn.rtemp(n);
  miscr.tt = t;
  double tmin = 20000.0, tmax = 0.0;

  // The library in memory gives the entries of this name directly; read from the file, it
  // is gone through entry by entry. Either way the entries are met in file order, and a
  // record that cannot be read stops the search where the reading would meet it.
  const SpeciesLibrary* lib = library_in_memory(files.thermo);
  LibraryHeader header;
  if (lib ? !library_header(*lib, files.thermo, header, "REACT") : !open_library(files.thermo, header, "REACT"))
    return false;
  for (int i = 1; i <= 4; ++i) therm.tg(i) = header.tg(i);

  // The next entry whose name stands for the reactant's: nullptr with ok set when the
  // entries run out, with ok cleared (message written) when a record cannot be read.
  std::vector<int>& candidates = workspace.reactants.candidates;
  if (lib) entries_for(*lib, cdata.rname(n), candidates);
  std::size_t next = 0;
  int i = 0;
  SpeciesRecord own;
  auto next_match = [&](bool& ok) -> const SpeciesRecord* {
    ok = true;
    if (lib) {
      const int readable = static_cast<int>(lib->entries.size());
      const int at = next < candidates.size() ? candidates[next++] : header.n + 1;
      if (at <= readable) return &lib->entries[static_cast<std::size_t>(at - 1)];
      if (readable < header.n) ok = library_entry(*lib, files.thermo, readable + 1, "REACT") != nullptr;
      return nullptr;
    }
    while (++i <= header.n) {
      if (!read_entry(files.thermo, header, i, own, "REACT")) {
        ok = false;
        return nullptr;
      }
      if (names_match(own.name, cdata.rname(n))) return &own;
    }
    return nullptr;
  };

  for (;;) {
    bool ok = true;
    const SpeciesRecord* found = next_match(ok);
    if (!ok) return false;
    if (!found) break;
    const SpeciesRecord& r = *found;
    copy_formula(n, r);

    if (r.ranges <= 0) {
      // Defined at one temperature only: its enthalpy in J/mol becomes h/R in K.
      reactn.enth(n) = r.coef(1, 1) * 1000.0 / miscr.rr;
      const double t1 = r.tlow;
      if (t == 0.0) {
        t = reactn.rtemp(n) = miscr.tt = t1;
      } else if (std::fabs(t - t1) > 10.0) {
        report_failure(OutcomeKind::reactants,
                       "(/' REACTANT ',A15,'HAS BEEN DEFINED FOR THE TEMPERATURE',F8.2,'K ONLY.'/"
                       "' YOUR TEMPERATURE ASSIGNMENT',F8.2,' IS MORE THAN 10 K FROM THIS VALUE. (REACT)')",
                       {cdata.rname(n).view(), t1, t});
        return false;
      } else if (std::fabs(t - t1) > 1.0) {
        report("(/' NOTE! REACTANT ',A15,'HAS BEEN DEFINED FOR TEMPERATURE',F8.2,'K ONLY.'/"
               "' YOUR TEMPERATURE ASSIGNMENT',F8.2,' IS NOT = BUT <10 K FROM THIS VALUE. (REACT)')",
               {cdata.rname(n).view(), t1, t});
        t = reactn.rtemp(n) = miscr.tt = t1;
      }
    }

    if (t == 0.0) {
      if (!miscl.hp) return true;  // no temperature: formula only
      report_failure(OutcomeKind::reactants, "(/' TEMPERATURE MISSING FOR REACTANT NO.',I2,'(REACT)')", {n});
      return false;
    }
    if (r.ranges <= 0) return true;

    const bool gas = r.phase <= 0;
    if (gas) {
      tmin = std::fmin(tmin, 0.8 * therm.tg(1));
      tmax = std::fmax(tmax, 1.2 * r.thigh);
    } else {
      tmin = std::fmin(tmin, r.tlow - 0.001);
      tmax = std::fmax(tmax, r.thigh + 0.001);
    }
    if (!(tmin < t && t < tmax)) continue;

    miscr.tln = std::log(t);
    int set = 1;
    if (gas && t > therm.tg(3)) {
      set = 3;
    } else if (gas && t > therm.tg(2)) {
      set = 2;
    }
    // A reactant record's ranges stop where its data do: within the allowance above its
    // last range, that range goes on (an empty set would give h = 0).
    while (set > 1 && empty_set(r, set)) --set;
    const double h = enthalpy(r, set, t);
    reactn.enth(n) = miscl.vol && gas ? h - t : h;
    return true;
  }

  report_failure(OutcomeKind::reactants,
                 "(/' YOUR ASSIGNED TEMPERATURE',F8.2,'K FOR ',A15/'IS OUTSIDE ITS TEMPERATURE RANGE',F8.2,' TO',F9.2,"
                 "'K (REACT)')",
                 {t, cdata.rname(n).view(), tmin, tmax});
  cdata.energy(n).blank();
  return false;
}

// Position of a symbol in the element table, 0 when it is not there.
int table_entry(const Text<2>& symbol) {
  for (int t = 1; t <= element_table_size; ++t)
    if (cdata.symbol(t).view() == symbol.view()) return t;
  return 0;
}

void write_table(int nreac) {
  report("(/4X,'REACTANT',10X,A7,3X,'(ENERGY/R),K',3X,'TEMP,K  DENSITY'/8X,'EXPLODED FORMULA')",
         {miscl.moles ? " MOLES " : "WT.FRAC"});
  std::vector<io::Item> items;
  for (int n = 1; n <= nreac; ++n) {
    items.clear();
    items.emplace_back(cdata.fox(n).view());
    items.emplace_back(cdata.rname(n).view());
    items.emplace_back(reactn.pecwt(n));
    items.emplace_back(reactn.enth(n));
    items.emplace_back(reactn.rtemp(n));
    items.emplace_back(reactn.dens(n));
    const int pairs = clamped(indx.nfla(n), max_formula_pairs);
    for (int p = 1; p <= pairs; ++p) {
      items.emplace_back(cdata.ratom(n, p).view());
      items.emplace_back(reactn.rnum(n, p));
    }
    report("(1X,A1,': ',A15,F10.6,E15.6,F9.2,F8.4/(8X,5(2X,A2,F8.5)))", items);
  }
}

}  // namespace

void react() {
  if (kio_comm.read_d == 0) return;

  for (int k = 1; k <= 2; ++k) {
    inpt.wp(k) = inpt.hpp(k) = inpt.vpls(k) = inpt.vmin(k) = inpt.am(k) = inpt.rh(k) = 0.0;
    for (int i = 1; i <= max_elements; ++i) inpt.b0p(i, k) = 0.0;
  }
  bool amount_given[3] = {false, false, false};  // per kind
  bool fuel = false;
  for (int i = 1; i <= max_elements; ++i) cdata.elmt(i).blank();
  indx.nlm = 0;

  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int n = 1; n <= nreac; ++n) {
    if (cdata.energy(n) == "lib" || reactn.rnum(n, 1) == 0.0) {
      if (!look_up(n)) return fail();
    }

    int k = 1;
    if (cdata.fox(n)(1) == 'f') {
      cdata.fox(n) = "FUEL";
      k = 2;
      fuel = true;
    } else if (cdata.fox(n).view().substr(0, 4) == "name") {
      cdata.fox(n) = "NAME";
      k = 2;
      fuel = true;
    } else {
      cdata.fox(n) = "OXIDANT";
    }

    double atoms[max_elements + 1] = {};
    double mw = 0.0;
    const int pairs = clamped(indx.nfla(n), max_formula_pairs);
    for (int p = 1; p <= pairs; ++p) {
      const Text<2>& symbol = cdata.ratom(n, p);
      int i = 0;
      for (int j = 1; j <= max_elements && i == 0; ++j) {
        if (cdata.elmt(j) == symbol) {
          i = j;
        } else if (cdata.elmt(j).view() == "  ") {
          cdata.elmt(j) = symbol;
          indx.nlm = i = j;
        }
      }
      if (i == 0) {
        report_failure(OutcomeKind::storage, "(/' MORE THAN',I3,' ELEMENTS IN THE REACTANTS (REACT)')", {max_elements});
        return fail();
      }
      const int t = table_entry(symbol);
      if (t == 0) {
        report_failure(OutcomeKind::reactants, "(/1X,A2,' NOT FOUND IN BLOCKDATA (REACT)')", {symbol.view()});
        return fail();
      }
      const double c = reactn.rnum(n, p);
      miscr.atwt(i) = inpt.atmwt(t);
      miscr.x(i) = inpt.valnce(t);
      atoms[i] += c;
      mw += c * inpt.atmwt(t);
    }
    reactn.rmw(n) = mw;

    double a = reactn.pecwt(n);
    if (a < 0.0) {
      reactn.pecwt(n) = 0.0;
      if (miscl.moles || amount_given[k]) {
        report_failure(OutcomeKind::reactants, "(/' AMOUNT MISSING FOR REACTANT NO.',I2,'(REACT)')", {n});
        return fail();
      }
      a = reactn.pecwt(n) = 100.0;
      amount_given[k] = true;
      report_warning(OutcomeKind::amount_missing, "(/' WARNING!!  AMOUNT MISSING FOR REACTANT',I3,'.'/' PROGRAM SETS WEIGHT PERCENT = 100. (REACT)')", {n});
    } else if (a > 0.0) {
      amount_given[k] = true;
    }
    if (miscl.moles) a *= mw;

    inpt.wp(k) += a;
    if (mw <= 0.0) return fail();
    inpt.am(k) += a / mw;
    inpt.hpp(k) += a * reactn.enth(n) / mw;
    if (reactn.dens(n) != 0.0) {
      inpt.rh(k) += a / reactn.dens(n);
    } else {
      inpt.rh(1) = inpt.rh(2) = 0.0;
    }
    for (int i = 1; i <= indx.nlm; ++i) inpt.b0p(i, k) += a * atoms[i] / mw;
  }

  if (!fuel) {
    // Without a fuel the whole mixture stands on the fuel side.
    for (int n = 1; n <= nreac; ++n) cdata.fox(n).blank();
    inpt.wp(2) = inpt.wp(1);
    inpt.hpp(2) = inpt.hpp(1);
    inpt.am(2) = inpt.am(1);
    for (int i = 1; i <= max_elements; ++i) inpt.b0p(i, 2) = inpt.b0p(i, 1);
    inpt.wp(1) = inpt.am(1) = 0.0;
  }

  for (int k = 1; k <= 2; ++k) {
    if (inpt.wp(k) == 0.0) continue;
    inpt.hpp(k) /= inpt.wp(k);
    inpt.am(k) = inpt.wp(k) / inpt.am(k);
    if (inpt.rh(k) != 0.0) inpt.rh(k) = inpt.wp(k) / inpt.rh(k);
    for (int i = 1; i <= indx.nlm; ++i) {
      inpt.b0p(i, k) /= inpt.wp(k);
      const double v = inpt.b0p(i, k) * miscr.x(i);
      if (miscr.x(i) < 0.0) inpt.vmin(k) += v;
      if (miscr.x(i) > 0.0) inpt.vpls(k) += v;
    }
    if (miscl.moles) continue;
    for (int n = 1; n <= nreac; ++n) {
      const int kind = cdata.fox(n)(1) == 'O' ? 1 : 2;
      if (kind == k) reactn.pecwt(n) /= inpt.wp(k);
    }
  }

  if (!miscl.short_bn && reporting()) write_table(nreac);
}

}  // namespace vorel
