// The keyword datasets of one case: problem, reactants, species lists and output options.
#include "run/input.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "run/infree.h"
#include "run/input_checks.h"
#include "species/react.h"
#include "species/utherm.h"
#include "state/blocks.h"
#include "state/workspace.h"
#include "transport/utran.h"

namespace vorel {

namespace {

// Stands for no value in hr and ur. It lies far above an ordinary assigned value, so complete_case
// can take the smaller of the two and test for none with > 9e29.
constexpr double not_assigned = 1e30;

// What the reader keeps between the datasets of one case.
struct CaseReading {
  double hr = not_assigned;  // assigned h/R
  double ur = not_assigned;  // assigned u/R
  bool phi = false;          // mixture ratios given as equivalence ratios
  bool rratio = false;       // mixture ratios given as r, the valence-based ratio
  bool incd = false;         // incident shock
  bool refl = false;         // reflected shock
  bool reactants_given = false;
  bool plot_open = false;
};

// The current dataset as infree returned it (kept in the workspace: 600 entries).
using Dataset = KeywordDataset;

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The whole part of an input number as an integer, when the integer can hold it (NaN and
// values beyond its range cannot be converted: the caller reports them).
bool whole_number(double v, Int& out) {
  const double w = std::trunc(v);
  // Comparisons with NaN are false, so the negated range test refuses NaN along with values too
  // large, and out is left untouched. The fraction is already gone: 2.9 gives 2 and -0.5 gives 0.
  if (!(w >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        w <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    return false;
  }
  out = static_cast<Int>(w);
  return true;
}

void unacceptable_number(std::string_view text) {
  report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  UNACCEPTABLE NUMBER ',A15,' (INPUT)')", {text});
}
bool contains(std::string_view s, std::string_view p) { return s.find(p) != std::string_view::npos; }

void did_not_recognize(std::string_view label) {
  report_warning(OutcomeKind::input_ignored, "('  WARNING!!  DID NOT RECOGNIZE ',A15,' (INPUT)'/)", {label});
}

// A label of the prob dataset that the reader passes over: the case is not what was
// asked, and the run's outcome says so.
void unknown_problem_label(std::string_view label) {
  did_not_recognize(label);
  run_outcome.note_rejected(labelled_text(label) + ": not a keyword of the prob dataset, or a keyword without its values");
}

void fatal_dataset_error() { report_failure(OutcomeKind::dataset, "(/' FATAL ERROR IN DATASET (INPUT)')"); }

// Temperature conversions named by the letters of a label, applied in this order.
double kelvin(double t, std::string_view label) {
  // Each letter is looked for anywhere in the label, on its own; a label with none of them leaves
  // t in kelvin. With an f, 212 becomes (212 - 32) / 1.8 + 273.15 = 373.15.
  if (contains(label, "r")) t = t / rankine_per_kelvin;
  if (contains(label, "c")) t = t + celsius_zero;
  if (contains(label, "f")) t = (t - fahrenheit_zero_offset) / rankine_per_kelvin + celsius_zero;
  return t;
}

// The prefix tests run top to bottom, so after a pl label just those labels that match no option
// above it become plot columns. A column name that starts with an option's prefix sets that option
// instead.
void read_output_options(const Dataset& d, CaseReading& c) {
  for (int i = 2; i <= d.ncin; ++i) {
    if (!d.is_label(i)) continue;
    std::string_view lab = d.text(i);
    if (starts(lab, "cal")) {
      miscl.siunit = 0;
    } else if (starts(lab, "tran") || starts(lab, "trn")) {
      miscl.trnspt = 1;
    } else if (starts(lab, "trac")) {
      miscr.trace = i < dataset_capacity ? d.dpin(i + 1) : 0.0;
    } else if (starts(lab, "short")) {
      miscl.short_bn = 1;
    } else if (starts(lab, "massf")) {
      miscl.massf = 1;
    } else if (starts(lab, "deb") || starts(lab, "dbg")) {
      int label = i;
      while (d.number_of(i + 1, label)) {
        ++i;
        double k = std::trunc(d.dpin(i));
        if (k >= 1.0 && k <= max_points) miscl.debug(static_cast<int>(k)) = 1;
      }
    } else if (starts(lab, "si")) {
      miscl.siunit = 1;
    } else if (c.plot_open && indx.nplt < max_plot_variables) {
      indx.nplt += 1;
      cdata.pltvar(indx.nplt) = lab;
    } else if (starts(lab, "pl")) {
      c.plot_open = true;
    } else {
      did_not_recognize(lab);
    }
  }
}

// Opens the next slot and clears what an earlier case may have left in it. Some values mark data
// not yet given: pecwt at -1 means no amount, and energy stays at lib until an h or u label
// replaces it.
void start_reactant(const Dataset& d, int i) {
  int n = reactn.nreac + 1 < max_reactants ? reactn.nreac + 1 : max_reactants;
  reactn.nreac = n;
  cdata.fox(n) = d.text(i).substr(0, 8);
  if (d.is_label(i + 1)) cdata.rname(n) = d.text(i + 1);
  indx.nfla(n) = 0;
  cdata.energy(n) = "lib";
  reactn.enth(n) = 0.0;
  reactn.jray(n) = 0;
  reactn.pecwt(n) = -1.0;
  reactn.rnum(n, 1) = 0.0;
  reactn.rmw(n) = 0.0;
  reactn.rtemp(n) = 0.0;
  reactn.dens(n) = 0.0;  // a density belongs to the reactant it was given for
}

// Each reac dataset starts the list from nothing, so it replaces the reactants of an earlier one.
// A fuel, oxid or name label opens a reactant, and the labels after it describe that reactant
// until the next one opens.
void read_reactants(const Dataset& d, Flag& caseok, CaseReading& c) {
  c.reactants_given = true;
  reactn.nreac = 0;
  miscl.moles = 0;
  for (int n = 1; n <= max_reactants; ++n) reactn.pecwt(n) = -1.0;

  int i = 2;
  while (i <= d.ncin) {
    if (d.lcin(i) == 0) {
      ++i;
      continue;
    }
    if (d.lcin(i) > 0) {
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  LITERAL EXPECTED FOR ',A15,'(INPUT)')", {d.text(i)});
      ++i;
      continue;
    }
    std::string_view lab = d.text(i);
    int length = -d.lcin(i);
    int n = reactn.nreac;
    if (starts(lab, "na") || starts(lab, "ox") || starts(lab, "fu")) {
      if (reactn.nreac >= max_reactants) {
        // A reactant beyond the last the case holds would take the place of the last one.
        if (caseok)
          report_failure(OutcomeKind::dataset, "(/' FATAL ERROR!! MORE THAN',I3,' REACTANTS: THE CASE IS SKIPPED (INPUT)')",
                         {max_reactants});
        // Clearing caseok also keeps the message above from being repeated for the reactants that
        // follow.
        caseok = 0;
        i += 2;
        continue;
      }
      start_reactant(d, i);
      i += 2;
      continue;
    }
    bool number_next = d.is_number(i + 1);
    double value = number_next ? d.dpin(i + 1) : 0.0;
    if (n == 0) {
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  ',A15,' GIVEN BEFORE THE FIRST fuel, oxid OR name LABEL, IGNORED (INPUT)')", {lab});
      i += number_next ? 2 : 1;
      continue;
    }
    char first = lab[0];
    // m gives the amount in moles, w by weight, and the first reactant settles which. With m for
    // reactant 1, moles is 1 when a w arrives for reactant 2, so the second test fails the case; w
    // first and m later fails in the same way.
    if (first == 'm' || first == 'w') {
      if (number_next) {
        reactn.pecwt(n) = value;
        if (!(value >= 0.0) || !std::isfinite(value))
          run_outcome.note_rejected(labelled(lab, value) + " (reactant " + std::string(cdata.rname(n).trimmed()) +
                                    "): an amount must be zero or a positive number");
      } else {
        caseok = 0;
        report_failure(OutcomeKind::dataset, "(/' REACTANT AMOUNT MISSING (INPUT)')");
      }
      if (first == 'm' && n == 1) {
        miscl.moles = 1;
      } else if ((first == 'm' && !miscl.moles) || (first == 'w' && miscl.moles)) {
        caseok = 0;
        report_failure(OutcomeKind::dataset, "(/' MOLES AND WEIGHT PERCENTS SHOULD NOT BE MIXED (INPUT)')");
      }
      i += number_next ? 2 : 1;
    } else if (first == 't') {
      if (number_next) {
        reactn.rtemp(n) = kelvin(value, lab);
      } else {
        caseok = 0;
        report_failure(OutcomeKind::dataset, "(/' REACTANT TEMPERATURE MISSING (INPUT) ')");
      }
      i += number_next ? 2 : 1;
    } else if (first == 'h' || first == 'u') {
      cdata.energy(n) = lab;
      if (number_next) {
        // The value counts as joules until the label says otherwise: c brings in joule_per_calorie
        // and k another 1000, so h,kcal gets both. h,kj=-10 becomes -10 * 1000 * 1000 / rr.
        double h = value * 1000.0 / miscr.rr;
        if (contains(lab, "c")) h *= joule_per_calorie;
        if (contains(lab, "k")) h *= 1000.0;
        reactn.enth(n) = h;
      }
      i += number_next ? 2 : 1;
    } else if (starts(lab, "rho") || starts(lab, "den")) {
      // With kg in the label the density goes from kg/m3 to g/cm3: 800 becomes 0.8.
      if (number_next) reactn.dens(n) = contains(lab, "kg") ? value / 1000.0 : value;
      i += number_next ? 2 : 1;
    } else if (length <= 2 && first >= 'A' && first <= 'Z') {
      // An element symbol: one or two characters with a capital first. The capital tells H for
      // hydrogen from h for enthalpy, so labels must keep their case up to here.
      int k = indx.nfla(n) + 1;
      if (k > max_formula_pairs) {
        caseok = 0;
        report_failure(OutcomeKind::storage,
                       "(/' MORE THAN 12 ELEMENTS IN THE FORMULA OF REACTANT',I3,' (INPUT)')", {n});
        i += 2;
        continue;
      }
      char symbol[2] = {first, length == 2 ? lab[1] : ' '};
      // Symbols are stored in capitals and two columns: Al becomes AL, and C is followed by a
      // blank.
      if (symbol[1] >= 'a' && symbol[1] <= 'z') symbol[1] = static_cast<char>(symbol[1] - 'a' + 'A');
      indx.nfla(n) = k;
      cdata.ratom(n, k) = std::string_view(symbol, 2);
      reactn.rnum(n, k) = d.number_of(i + 1, i) ? d.dpin(i + 1) : 1.0;
      i += 2;
    } else {
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!! ',A15,' NOT RECOGNIZED (INPUT)')", {lab});
      ++i;
    }
  }
}

// Puts the problem settings back to their defaults, so that an earlier case or prob dataset does
// not show through. This includes trace and trnspt, which an outp dataset can also set: outp has
// to follow prob for those two to last.
void reset_problem(CaseReading& c) {
  cdata.case_bn.blank();
  // np is set to 0 below, so this 1 does not count as a given pressure: complete_case judges by
  // np. For temperatures it looks at t(1) instead, since nt starts at 1.
  inpt.p(1) = 1.0;
  for (int k = 2; k <= max_pressures; ++k) inpt.p(k) = 0.0;
  for (int k = 1; k <= max_pressures; ++k) inpt.v(k) = 0.0;
  for (int k = 1; k <= max_temperatures; ++k) inpt.t(k) = 0.0;
  // The value for output in calories; complete_case replaces it with rr / 1000 when siunit is set.
  miscr.r = miscr.rr / (joule_per_calorie * 1000.0);
  misci.lsave = 0;
  c.hr = c.ur = not_assigned;
  miscl.tp = miscl.hp = miscl.sp = miscl.shock = miscl.detn = miscl.vol = miscl.ions = miscl.eql = 0;
  rockt.rkt = rockt.froz = rockt.fac = rockt.debugf = 0;
  miscr.trace = 0.0;
  miscr.s0 = 0.0;
  rockt.acat = 0.0;
  rockt.tcest = 3800.0;
  rockt.ma = 0.0;
  rockt.nfz = 1;
  rockt.nsub = rockt.nsup = rockt.npp = 0;
  for (int k = 1; k <= max_pressure_ratios; ++k) rockt.pcp(k) = 0.0;
  for (int k = 1; k <= cleared_subsonic_ratios; ++k) rockt.subar(k) = 0.0;
  for (int k = 1; k <= max_supersonic_ratios; ++k) rockt.supar(k) = 0.0;
  for (int k = 1; k <= max_shock_points; ++k) shocks.u1(k) = shocks.mach1(k) = 0.0;
  shocks.gamma1 = 0.0;
  shocks.shkdbg = shocks.incdeq = shocks.incdfz = shocks.refleq = shocks.reflfz = 0;
  c.phi = c.rratio = c.incd = c.refl = false;
  indx.np = 0;
  indx.nt = 1;
  miscl.trnspt = 0;
  indx.nof = 0;
}

// The problem labels that carry no numbers.
void problem_flags(Dataset& d, CaseReading& c) {
  // Runs before problem_lists and sets the kind of the entries it uses to 0, which is how
  // problem_lists knows to pass over them. Labels that own numbers are left for it.
  for (int i = 2; i <= d.ncin; ++i) {
    if (!d.is_label(i)) continue;
    bool has_numbers = false;
    // A number's kind is the index of its label. In prob tp t=300, entries 2, 3 and 4 have kinds
    // -2, -1 and 3: entry 2 owns no number and is a flag, while entry 3 owns entry 4.
    for (int j = i + 1; j <= d.ncin && !has_numbers; ++j) has_numbers = d.lcin(j) == i;
    if (has_numbers) continue;
    std::string_view lab = d.text(i);
    d.lcin(i) = 0;
    auto either = [&](std::string_view a, std::string_view b) { return starts(lab, a) || starts(lab, b); };
    if (starts(lab, "case")) {
      // The next entry is the name. Its kind is cleared and it is stepped over, so that a case
      // called hp does not also choose a problem. A name that converts to a number goes through
      // problem_values instead.
      if (i + 1 <= d.ncin) {
        cdata.case_bn = d.text(i + 1);
        d.lcin(i + 1) = 0;
        ++i;
      } else {
        cdata.case_bn.blank();
      }
    } else if (either("tp", "pt")) {
      miscl.tp = 1;
    } else if (either("hp", "ph")) {
      miscl.hp = 1;
    } else if (either("sp", "ps")) {
      miscl.sp = 1;
    } else if (either("sv", "vs")) {
      // A volume problem is its pressure counterpart plus vol: sv is sp with vol, uv is hp with
      // vol and tv is tp with vol.
      miscl.sp = miscl.vol = 1;
    } else if (either("uv", "vu")) {
      miscl.hp = miscl.vol = 1;
    } else if (either("tv", "vt")) {
      miscl.tp = miscl.vol = 1;
    } else if (either("ro", "rkt")) {
      rockt.rkt = 1;
    } else if (either("dbg", "deb")) {
      rockt.debugf = shocks.shkdbg = miscl.detdbg = 1;
    } else if (starts(lab, "fac")) {
      rockt.rkt = miscl.eql = rockt.fac = 1;
      rockt.froz = 0;
    } else if (starts(lab, "eq")) {
      miscl.eql = 1;
    } else if (either("fr", "fz")) {
      rockt.froz = 1;
    } else if (starts(lab, "sh")) {
      miscl.shock = 1;
    } else if (starts(lab, "inc") || starts(lab, "ref")) {
      // The letters eq, fr or fz may sit in the same label, as in inc,eq. They set the same eql
      // and froz as the separate labels do.
      miscl.shock = 1;
      (starts(lab, "inc") ? c.incd : c.refl) = true;
      if (contains(lab, "eq")) miscl.eql = 1;
      if (contains(lab, "fr") || contains(lab, "fz")) rockt.froz = 1;
    } else if (starts(lab, "det")) {
      miscl.detn = 1;
    } else if (starts(lab, "ions")) {
      miscl.ions = 1;
    } else {
      unknown_problem_label(lab);
    }
  }
}

// Keeps the first limit values of a list, with a note when there were more.
int within_limit(int m, int limit, std::string_view list) {
  if (m <= limit) return m;
  report_warning(OutcomeKind::input_ignored, "(/' NOTE!! MAXIMUM NUMBER OF ASSIGNED ',A5,' VALUES IS',I3,' (INPUT)'/)", {list, limit});
  return limit;
}

// One label of the problem dataset with its values; first_number is the entry of v[0].
void problem_values(std::string_view lab, int length, const Dataset& d, int first_number, const std::vector<double>& v,
                    CaseReading& c) {
  // Labels are matched by prefix, so the order of the tests matters: tces and trac come before t,
  // rho before r, mach before ma, and p excludes phi. A test moved below a shorter prefix would be
  // shadowed by it.
  int m = static_cast<int>(v.size());
  auto either = [&](std::string_view a, std::string_view b) { return starts(lab, a) || starts(lab, b); };
  // Volumes are stored as m3/kg times 1e5. Without kg in the label they are taken as cm3/g, and 1
  // cm3/g is 0.001 m3/kg, hence 100. A density is inverted on the way: rho,kg/m**3=2 gives 1e5 / 2
  // = 50000, which is 0.5 m3/kg.
  double x = contains(lab, "kg") ? 1e5 : 100.0;
  if (starts(lab, "tces")) {
    rockt.tcest = v[0];
  } else if (starts(lab, "trac")) {
    miscr.trace = v[0];
  } else if (starts(lab, "t")) {
    indx.nt = within_limit(m, max_temperatures, "t");
    for (int k = 1; k <= indx.nt; ++k) {
      inpt.t(k) = v[k - 1];
      if (length > 1) inpt.t(k) = kelvin(inpt.t(k), lab);
    }
  } else if (either("pc", "pi") && lab.substr(2).find('p') != std::string_view::npos && !contains(lab, "psi")) {
    // Pressure ratios, as pcp or pi/p: a further p after the first two letters tells them from a
    // plain pressure, and psi is excluded because pc,psia would pass that test too.
    rockt.npp = within_limit(m, max_pressure_ratios, "pcp");
    for (int k = 1; k <= rockt.npp; ++k) rockt.pcp(k) = v[k - 1];
  } else if (starts(lab, "p") && !starts(lab, "phi")) {
    indx.np = within_limit(m, max_pressures, "p");
    for (int k = 1; k <= indx.np; ++k) {
      double p = v[k - 1];
      // Pressures are stored in bar. psi and mmHg go through atmospheres, so 14.696 psia is 1 atm
      // and then 1.01325 bar; a label with no known unit is taken as bar.
      if (contains(lab, "psi")) {
        p = p / psia_per_atm * bar_per_atm;
      } else if (contains(lab, "mmh")) {
        p = p / mmhg_per_atm * bar_per_atm;
      } else if (contains(lab, "atm")) {
        p = p * bar_per_atm;
      }
      inpt.p(k) = p;
    }
  } else if (starts(lab, "rho")) {
    // Volumes and densities share np with the pressures, so the np check in complete_case covers
    // them too.
    indx.np = within_limit(m, max_pressures, "rho");
    for (int k = 1; k <= indx.np; ++k) inpt.v(k) = x / v[k - 1];
  } else if (starts(lab, "v")) {
    indx.np = within_limit(m, max_pressures, "v");
    for (int k = 1; k <= indx.np; ++k) inpt.v(k) = v[k - 1] * x;
  } else if (either("nfz", "nfr")) {
    rockt.froz = 1;
    // A value no integer holds leaves the freezing point where it was.
    if (!whole_number(v[0], rockt.nfz)) unacceptable_number(d.text(first_number));
  } else if (starts(lab, "s/r")) {
    miscr.s0 = v[0];
  } else if (either("u/r", "ur")) {
    c.ur = v[0];
  } else if (either("h/r", "hr")) {
    c.hr = v[0];
  } else if (starts(lab, "u1")) {
    shocks.nsk = within_limit(m, max_shock_points, "u1");
    for (int k = 1; k <= shocks.nsk; ++k) shocks.u1(k) = v[k - 1];
  } else if (starts(lab, "mach")) {
    shocks.nsk = within_limit(m, max_shock_points, "mach1");
    for (int k = 1; k <= shocks.nsk; ++k) shocks.mach1(k) = v[k - 1];
  } else if (starts(lab, "sub")) {
    rockt.nsub = within_limit(m, max_subsonic_ratios, "subar");
    for (int k = 1; k <= rockt.nsub; ++k) rockt.subar(k) = v[k - 1];
  } else if (starts(lab, "sup")) {
    rockt.nsup = within_limit(m, max_supersonic_ratios, "supar");
    for (int k = 1; k <= rockt.nsup; ++k) rockt.supar(k) = v[k - 1];
  } else if (starts(lab, "ac")) {
    rockt.acat = v[0];
  } else if (either("mdot", "ma")) {
    rockt.ma = v[0];
  } else if (starts(lab, "case")) {
    cdata.case_bn = d.text(first_number);
  } else if (indx.nof == 0 && (starts(lab, "phi") || starts(lab, "o/f") || starts(lab, "f/a") || starts(lab, "%f") ||
                               starts(lab, "r"))) {
    // Just the first list of ratios is taken: nof is 0 until then, and a second list falls through
    // to the unknown labels.
    indx.nof = within_limit(m, max_ratios, "o/f");
    for (int k = 1; k <= indx.nof; ++k) {
      double r = v[k - 1];
      // oxf holds oxidant to fuel: f/a=0.05 becomes 1 / 0.05 = 20, and %fuel=20 becomes (100 - 20)
      // / 20 = 4. A zero is kept, not divided by. phi and r ratios stay as given until
      // complete_case converts them.
      if (starts(lab, "f/a") && r > 0.0) r = 1.0 / r;
      if (starts(lab, "%fue") && r > 0.0) r = (100.0 - r) / r;
      inpt.oxf(k) = r;
    }
    if (starts(lab, "phi")) c.phi = true;
    if (starts(lab, "r")) c.rratio = true;
  } else {
    unknown_problem_label(lab);
  }
}

// Labels with numbers: each label with every number that follows it.
void problem_lists(Dataset& d, CaseReading& c) {
  std::vector<double> values;
  values.reserve(dataset_capacity);
  int pos = 2;
  while (pos < d.ncin) {
    while (pos <= d.ncin && d.lcin(pos) == 0) ++pos;
    if (pos > d.ncin) break;
    if (d.lcin(pos) > 0) {  // a number whose label is gone: nothing to give it to
      d.lcin(pos) = 0;
      continue;
    }
    int label = pos;
    int first_number = 0;
    values.clear();
    int j = label + 1;
    // Collects up to the next label, stepping over entries of kind 0. With t=1000,2000 p=1,
    // entries 2 to 6 have kinds -1, 2, 2, -1 and 5: the first pass takes 1000 and 2000 and leaves
    // pos at 5, the second takes 1.
    for (; j <= d.ncin; ++j) {
      if (d.lcin(j) < 0 || (d.lcin(j) > 0 && d.lcin(j) != label)) break;
      if (d.lcin(j) == label) {
        if (values.empty()) first_number = j;
        if (static_cast<int>(values.size()) < dataset_capacity) values.push_back(d.dpin(j));
        d.lcin(j) = 0;
      }
    }
    pos = j;
    if (!values.empty()) problem_values(d.text(label), -d.lcin(label), d, first_number, values, c);
  }
}

void read_problem(Dataset& d, CaseReading& c) {
  // The order is fixed: the reset would wipe what the other two store, and the flags must be taken
  // out before the lists are read.
  reset_problem(c);
  problem_flags(d, c);
  problem_lists(d, c);
}

template <class A>
std::vector<io::Item> values_of(A& a, int n) {
  std::vector<io::Item> items;
  for (int k = 1; k <= n; ++k) items.emplace_back(a(k));
  return items;
}

void echo_options(const CaseReading& c) {
  auto L = [](bool b) { return io::Item::logical(b); };
  report("(/' OPTIONS: TP=',L1,'  HP=',L1,'  SP=',L1,'  TV=',L1,'  UV=',L1,'  SV=',L1,'  DETN=',L1,"
         "'  SHOCK=',L1,'  REFL=',L1,'  INCD=',L1/' RKT=',L1,'  FROZ=',L1,'  EQL=',L1,'  IONS=',L1,"
         "'  SIUNIT=',L1,'  DEBUGF=',L1,'  SHKDBG=',L1,'  DETDBG=',L1,'  TRNSPT=',L1)",
         {L(miscl.tp), L(miscl.hp && !miscl.vol), L(miscl.sp), L(miscl.tp && miscl.vol), L(miscl.hp && miscl.vol),
          L(miscl.sp && miscl.vol), L(miscl.detn), L(miscl.shock), L(c.refl), L(c.incd), L(rockt.rkt),
          L(rockt.froz), L(miscl.eql), L(miscl.ions), L(miscl.siunit), L(rockt.debugf), L(shocks.shkdbg),
          L(miscl.detdbg), L(miscl.trnspt)});
  int nt = indx.nt < max_temperatures ? indx.nt : max_temperatures;
  if (inpt.t(1) > 0.0) report("(/' T,K =',7F11.4)", values_of(inpt.t, nt));
  report("(/' TRACE=',1PE9.2,'  S/R=',E13.6,'  H/R=',E13.6,'  U/R=',E13.6)", {miscr.trace, miscr.s0, c.hr, c.ur});
  int np = indx.np < max_pressures ? indx.np : max_pressures;
  if (indx.np > 0 && miscl.vol) {
    std::vector<io::Item> v;
    for (int k = 1; k <= np; ++k) v.emplace_back(inpt.v(k) * 1e-5);
    report("(/' SPECIFIC VOLUME,M**3/KG =',1P,(4E14.7))", v);
  }
}

void echo_rocket_or_pressures() {
  int np = clamped(indx.np, max_pressures);
  if (rockt.rkt) {
    report("(/' Pc,BAR =',7F13.6)", values_of(inpt.p, np));
    report("(/' Pc/P =',9F11.4)", values_of(rockt.pcp, rockt.npp < max_pressure_ratios ? rockt.npp : max_pressure_ratios));
    report("(/' SUBSONIC AREA RATIOS =',(5F11.4))", values_of(rockt.subar, rockt.nsub < max_subsonic_ratios ? rockt.nsub : max_subsonic_ratios));
    report("(/' SUPERSONIC AREA RATIOS =',(5F11.4))", values_of(rockt.supar, rockt.nsup < max_supersonic_ratios ? rockt.nsup : max_supersonic_ratios));
    report("(/' NFZ=',I3,1P,'  Mdot/Ac=',E13.6,'  Ac/At=',E13.6)", {rockt.nfz, rockt.ma, rockt.acat});
  } else if (!miscl.vol) {
    report("(/' P,BAR =',7F13.6)", values_of(inpt.p, np));
  }
}

// Turns equivalence ratios into oxidant-to-fuel ratios; false when one cannot be.
bool convert_equivalence_ratios(const CaseReading& c, Flag& caseok) {
  // Index 1 is the oxidant and 2 the fuel. With vmin(1) = -0.125, vpls(2) = 0.5 and the other two
  // 0, a ratio of 1 gives -0.5 / -0.125 = 4 in both branches and a ratio of 2 gives 2. The
  // branches can differ when one side has valences of both signs.
  for (int k = 1; k <= indx.nof && k <= max_ratios; ++k) {
    double e = inpt.oxf(k);
    double x, d;
    if (c.rratio) {
      x = -e * inpt.vmin(2) - inpt.vpls(2);
      d = e * inpt.vmin(1) + inpt.vpls(1);
    } else {
      x = -inpt.vmin(2) - inpt.vpls(2);
      d = e * (inpt.vmin(1) + inpt.vpls(1));
    }
    // With phi, a ratio of 0 or an oxidant whose valences cancel leaves nothing to divide by. The
    // ratios before k are already converted by then.
    if (std::fabs(d) < 1e-30) {
      caseok = 0;
      report_failure(OutcomeKind::dataset, "(/' UNABLE TO PROCESS EQUIVALENCE RATIO =',E11.4,'(INPUT)')", {e});
      return false;
    }
    inpt.oxf(k) = x / d;
  }
  return true;
}

void complete_case(CaseReading& c, Flag& caseok) {
  // With the labels all read, the kinds of shock are crossed with froz and eql. Both flags are
  // shared: inc and ref together with eq and fz set all four.
  if (miscl.shock) {
    if (c.incd) {
      if (rockt.froz) shocks.incdfz = 1;
      if (miscl.eql) shocks.incdeq = 1;
    }
    if (c.refl) {
      if (rockt.froz) shocks.reflfz = 1;
      if (miscl.eql) shocks.refleq = 1;
    }
  }
  // Normally one of the two is at not_assigned, so the smaller is the assigned value; with neither
  // given, hsub0 stays at 1e30. This has to come before the lines below turn not_assigned into 0
  // for the listing.
  miscr.hsub0 = c.hr < c.ur ? c.hr : c.ur;
  miscr.size_bn = 0.0;
  if (c.hr > 9e29) c.hr = 0.0;
  if (c.ur > 9e29) c.ur = 0.0;
  if (miscl.trnspt) miscr.viscns = 0.3125 * std::sqrt(1e5 * miscr.boltz / (miscr.pi * miscr.avgdr));
  if (miscl.siunit) miscr.r = miscr.rr / 1000.0;
  if (miscl.detn || miscl.shock) miscl.newr = 1;
  if (!miscl.short_bn) echo_options(c);
  if (rockt.rkt && indx.nt == 0) miscl.hp = 1;
  if (!miscl.short_bn) echo_rocket_or_pressures();

  // Without a reac dataset the reactants already held are used again.
  if (c.reactants_given) react();
  if (reactn.nreac == 0 || indx.nlm <= 0) {
    report_failure(OutcomeKind::reactants, "(/' ERROR IN REACTANTS DATASET (INPUT)')");
    caseok = 0;
    fatal_dataset_error();
    return;
  }
  // Without a list there is one ratio, wp(1) / wp(2): 80 and 20 give 4. When wp(2) is 0 there is
  // no ratio to form and the case fails.
  if (indx.nof == 0) {
    indx.nof = 1;
    if (inpt.wp(2) > 0.0) {
      inpt.oxf(1) = inpt.wp(1) / inpt.wp(2);
    } else {
      inpt.oxf(1) = 0.0;
      caseok = 0;
      report_failure(OutcomeKind::dataset, "(/' REACTANT AMOUNT MISSING (INPUT)')");
      fatal_dataset_error();
      return;
    }
  } else if (c.phi || c.rratio) {
    if (!convert_equivalence_ratios(c, caseok)) return;
  }
  // vol is not tested because sv, uv and tv also set sp, hp or tp. The chain reports the first
  // thing missing and no more.
  if (!(miscl.sp || miscl.tp || miscl.hp || rockt.rkt || miscl.detn || miscl.shock)) {
    caseok = 0;
    report_failure(OutcomeKind::dataset, "(/' TYPE OF PROBLEM NOT SPECIFIED (INPUT)')");
  } else if (miscl.tp && inpt.t(1) <= 0.0) {
    caseok = 0;
    report_failure(OutcomeKind::dataset, "(/' ASSIGNED VALUES OF TEMPERATURE ARE MISSING IN prob DATASET (INPUT)')");
  } else if (indx.np <= 0) {
    caseok = 0;
    report_failure(OutcomeKind::dataset, "(/' ASSIGNED PRESSURE (OR DENSITY) MISSING IN prob DATASET (INPUT)')");
  }
  if (!caseok) fatal_dataset_error();
}

// Takes the names of an only, omit or insert list, whatever their kind.
template <class List>
int take_names(const Dataset& d, List& list, int limit) {
  // Entry 1 is the keyword, so ncin - 1 names are on hand, and those beyond limit are not taken.
  int n = d.ncin - 1 < limit ? d.ncin - 1 : limit;
  if (n < 0) n = 0;
  for (int k = 1; k <= n; ++k) list(k) = d.cin(k + 1);
  return n;
}

}  // namespace

void input(Flag& readok, Flag& caseok, InsertList& ensert) {
  // Each infree call overwrites this shared dataset, so it is used up before the next is read. c
  // lives for one case and carries what complete_case needs from the datasets.
  Dataset& d = workspace.dataset;
  CaseReading c;

  report("(//)");
  caseok = 1;
  // Set before the loop so that a case without only, omit, insert or outp datasets starts from
  // defaults, not from the settings of the case before.
  indx.nonly = indx.nomit = indx.nsert = 0;
  miscr.trace = 0.0;
  miscl.short_bn = 0;
  miscl.massf = 0;
  for (int k = 1; k <= max_points; ++k) miscl.debug(k) = 0;
  indx.nplt = 0;
  miscl.siunit = 1;

  for (;;) {
    infree(readok, d.cin, d.ncin, d.lcin, d.dpin);
    // No end line was reached, so the case is neither completed nor checked.
    if (!readok) return;
    std::string_view keyword = d.cin(1).view().substr(0, 4);
    if (keyword == "    ") continue;
    if (keyword == "only") {
      indx.nonly = take_names(d, cdata.prod, max_list_names);
    } else if (keyword == "omit") {
      indx.nomit = take_names(d, cdata.omit, max_list_names);
    } else if (keyword == "inse") {
      indx.nsert = take_names(d, ensert, max_inserts);
    } else if (keyword == "ther") {
      miscl.newr = 1;
      // Rewound first so that utherm starts at the beginning of the thermo file.
      files.thermo.rewind();
      utherm(readok);
      if (!readok) {
        fatal_dataset_error();
        return;
      }
    } else if (keyword == "tran") {
      utran(readok);
      if (!readok) {
        fatal_dataset_error();
        return;
      }
    } else if (keyword == "outp") {
      read_output_options(d, c);
    } else if (keyword == "reac") {
      read_reactants(d, caseok, c);
    } else if (keyword == "prob") {
      read_problem(d, c);
    } else if (keyword.substr(0, 3) == "end") {
      // Just an end line completes a case. The checks that span datasets wait until here, when
      // reac and prob have been read in whichever order they came.
      complete_case(c, caseok);
      return;
    } else {
      report_warning(OutcomeKind::input_ignored, "(/' WARNING!!  A KEYWORD IS MISSING (INPUT)')");
    }
  }
}

}  // namespace vorel
