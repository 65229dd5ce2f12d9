// Reactant enthalpy: the unreacted mixture of a shock or detonation point as a gas. Each
// reactant is identified once per case as a gaseous species, among the selected products
// or else in "thermo.lib" (then appended after the products with its coefficient sets),
// and its Cp/R, H/RT and S/R at the initial temperature make the mixture sums.
#include "species/hcalc.h"

#include <cmath>

#include "io/report_sink.h"
#include "species/library_entries.h"
#include "species/thermo_records.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel {

namespace {

Array<Int, max_reactants>& data_ranges = workspace.reactant_gas.ranges;
Array<double, max_reactants>& data_top = workspace.reactant_gas.top;

void fail() {
  miscr.tt = 0.0;
  inpt.cpmix = 0.0;
}

void not_gaseous() { report("(/' REACTANTS MUST BE GASEOUS FOR THIS PROBLEM (HCALC)')"); }

void no_coefficients(int n) {
  report("(/' COEFFICIENTS FOR ',A15,' ARE NOT AVAILABLE (HCALC)')", {cdata.rname(n).view()});
}

// Reactant n among the selected species, "*" + name accepted: its number, or 0.
int among_products(int n) {
  const int ngc = clamped(indx.ngc, max_species);
  for (int j = 1; j <= ngc; ++j)
    if (names_match(cdata.prod(j), cdata.rname(n))) return j;
  return 0;
}

// Reactant n from the species library, appended as species indx.nspr + 1 with its
// formula and coefficient sets. False when it cannot be used (message written).
bool from_library(int n) {
  LibraryHeader header;
  if (!open_library(files.thermo, header, "HCALC")) return false;
  for (int i = 1; i <= 4; ++i) therm.tg(i) = header.tg(i);

  SpeciesRecord r;
  for (int i = 1; i <= header.n; ++i) {
    if (!read_entry(files.thermo, header, i, r, "HCALC")) return false;
    if (!names_match(r.name, cdata.rname(n))) continue;

    const SpeciesKind kind = entry_kind(header, i);
    // Condensed product ranges hold one set each, reactant records their range count.
    const int sets = kind == SpeciesKind::gas ? gas_intervals : (kind == SpeciesKind::reactant ? r.ranges : 0);
    if (kind == SpeciesKind::condensed || r.phase > 0) {
      not_gaseous();
      if (sets <= 0) no_coefficients(n);
      return false;
    }
    if (sets <= 0) {
      no_coefficients(n);
      return false;
    }
    // therm.coef has a row for each of max_gases species: a reactant past it has none.
    if (indx.nspr + 1 > max_gases) {
      report("(/' NO ROOM FOR REACTANT ',A15,': MORE THAN',I4,' SPECIES WITH COEFFICIENTS (HCALC)')",
             {cdata.rname(n).view(), max_gases});
      return false;
    }

    copy_formula(n, r);

    indx.nspr += 1;
    const int j = indx.nspr;
    reactn.jray(n) = j;
    data_ranges(n) = 0;
    for (int set = 1; set <= gas_intervals; ++set) {
      for (int c = 1; c <= coefficient_count; ++c) {
        const double a = set <= sets ? r.coef(c, set) : 0.0;
        therm.coef(j, c, set) = a;
        if (a != 0.0) data_ranges(n) = set;
      }
    }
    // A gaseous product carries all three ranges, its third one built when its data stop
    // short of it; a reactant record only the ranges its data fill.
    if (kind == SpeciesKind::gas) data_ranges(n) = gas_intervals;
    data_top(n) = data_ranges(n) == gas_intervals && kind == SpeciesKind::gas ? header.tg(4) : r.thigh;
    return true;
  }

  report("(/' ERROR IN DATA FOR ',A15,' CHECK NAME AND TEMPERATURE RANGE IN'/' thermo.inp (HCALC)')",
         {cdata.rname(n).view()});
  cdata.energy(n).blank();
  return false;
}

// Reactant n identified as a gas: false when it cannot be (message written).
bool identify(int n) {
  const int j = among_products(n);
  if (j == 0) return from_library(n);
  reactn.jray(n) = j;
  if (j > indx.ng) {
    not_gaseous();
    return false;
  }
  data_ranges(n) = gas_intervals;
  data_top(n) = therm.tg(4);
  return true;
}

}  // namespace

void hcalc() {
  if (kio_comm.read_d == 0) return;

  const double entry_t = miscr.tt;
  const int npt = clamped(indx.npt, 1, max_points);
  miscr.tm = miscr.pp > 0.0 ? std::log(miscr.pp * inpt.wmix) : 0.0;
  prtout.ssum(npt) = 0.0;
  inpt.hpp(1) = inpt.hpp(2) = 0.0;
  inpt.cpmix = 0.0;
  miscr.hsub0 = 0.0;
  indx.nspr = indx.nspx;
  workspace.reactant_gas.beyond = 0;

  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int n = 1; n <= nreac; ++n) {
    const char c = cdata.fox(n)(1);
    const int k = c == 'O' || c == 'o' ? 1 : 2;
    if (miscr.tt == 0.0) miscr.tt = reactn.rtemp(n);

    if (reactn.jray(n) == 0) {
      if (!identify(n)) return fail();
    } else if (reactn.jray(n) > indx.nspr) {
      indx.nspr = reactn.jray(n);  // identified from the library at an earlier point
    }
    const int j = reactn.jray(n);
    if (j < 1 || j > max_gases) return fail();

    double en = miscl.moles ? reactn.pecwt(n) / inpt.wp(k) : reactn.pecwt(n) / reactn.rmw(n);
    en /= 1.0 + miscr.oxfl;
    if (k == 1) en *= miscr.oxfl;
    comp.en(j, npt) = en;

    const double t = miscr.tt;
    miscr.tln = std::log(t);
    int range = 1;
    if (t > therm.tg(2)) range = 2;
    if (t > therm.tg(3)) range = 3;
    // Past its data the last range is carried on, and the state is marked: a trial state
    // of an iteration may pass there, a result may not (a fit extrapolated far enough
    // turns Cp negative).
    if (range > data_ranges(n)) {
      range = data_ranges(n);
      if (workspace.reactant_gas.beyond == 0) {
        workspace.reactant_gas.beyond = n;
        workspace.reactant_gas.beyond_t = t;
      }
    }
    auto a = [&](int i) { return therm.coef(j, i, range); };
    const double cp = (((a(7) * t + a(6)) * t + a(5)) * t + a(4)) * t + (a(2) + a(1) / t) / t + a(3);
    double h = (((a(7) / 5.0 * t + a(6) * 0.25) * t + a(5) / 3.0) * t + a(4) * 0.5) * t -
               (a(1) / t - a(2) * miscr.tln - a(8)) / t + a(3);
    const double s = (((a(7) * 0.25 * t + a(6) / 3.0) * t + a(5) * 0.5) * t + a(4)) * t -
                     (a(1) * 0.5 / t + a(2)) / t + a(3) * miscr.tln + a(9);
    if (h > -negligible_enthalpy && h < negligible_enthalpy) h = 0.0;
    therm.cp(j) = cp;
    therm.h0(j) = h;
    therm.s(j) = s;

    inpt.cpmix += cp * en;
    const double q = en * h * t;
    miscr.hsub0 += q;
    inpt.hpp(k) += q;
    // A reactant without an amount adds nothing (and no logarithm of zero).
    if (en > 0.0) prtout.ssum(npt) += (s - std::log(en) - miscr.tm) * en;
  }
  if (entry_t != 0.0) miscr.tt = entry_t;
}

bool beyond_reactant_data() {
  const int n = workspace.reactant_gas.beyond;
  if (n < 1 || n > max_reactants) return false;
  report_failure(OutcomeKind::temperature_range,
                 "(/' T =',F9.2,' K IS ABOVE THE TEMPERATURE RANGE OF THE DATA FOR ',A15,' (TO',F9.2,' K) (HCALC)')",
                 {workspace.reactant_gas.beyond_t, cdata.rname(n).view(), data_top(n)});
  return true;
}

}  // namespace vorel
