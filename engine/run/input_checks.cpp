#include "run/input_checks.h"

#include <cmath>
#include <cstdio>

#include "state/blocks.h"
#include "state/limits.h"
#include "state/workspace.h"

namespace vorel {

namespace {

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

void reject(std::string_view label, double value, std::string_view why) {
  run_outcome.note_rejected(labelled(label, value) + ": " + std::string(why));
}

// Every value of a list must pass.
template <class Array, class Test>
void each(const Array& values, int count, int limit, std::string_view label, Test ok, std::string_view why) {
  for (int k = 1; k <= count && k <= limit; ++k)
    if (!ok(values(k))) reject(label, values(k), why);
}

void check_ratios() {
  each(inpt.oxf, indx.nof, max_ratios, "o/f", [](double x) { return x >= 0.0 && std::isfinite(x); },
       "a mixture ratio must be zero or a positive number");
}

void check_state() {
  if (miscl.vol) {
    // the reader keeps specific volumes: a density's sign carries over
    each(inpt.v, indx.np, max_pressures, "v", positive, "a density or specific volume must be a positive number");
  } else {
    each(inpt.p, indx.np, max_pressures, "p,bar", positive, "a pressure must be a positive number of bar");
  }
  each(inpt.t, indx.nt, max_temperatures, "t,k", [](double t) { return t == 0.0 || positive(t); },
       "a temperature must be a positive number of kelvin");
}

void check_rocket() {
  auto above_one = [](double x) { return x > 1.0 && std::isfinite(x); };
  each(rockt.pcp, rockt.npp, max_pressure_ratios, "pi/p", above_one,
       "a pressure ratio Pinf/P must be greater than 1 (1 is the chamber)");
  each(rockt.subar, rockt.nsub, max_subsonic_ratios, "sub", above_one,
       "an area ratio must be greater than 1 (the throat's)");
  each(rockt.supar, rockt.nsup, max_supersonic_ratios, "sup", above_one,
       "an area ratio must be greater than 1 (the throat's)");
  if (rockt.fac && rockt.ma != 0.0 && !positive(rockt.ma))
    reject("ma", rockt.ma, "a mass flow per area must be a positive number of kg/(s m**2)");
  if (rockt.froz) {
    // The chamber, the throat (and with a finite-area combustor its end), then the exits.
    const int columns = 2 + (rockt.fac ? 1 : 0) + rockt.npp + rockt.nsub + rockt.nsup;
    if (rockt.nfz < 1 || rockt.nfz > columns) {
      char why[160];
      std::snprintf(why, sizeof why, "the case computes %d points (chamber, throat and exits): freeze at one of them",
                    columns);
      reject("nfz", rockt.nfz, why);
    }
  }
}

void check_shock() {
  // The speeds of the case are those the reader set (nsk may be an earlier case's count).
  int given = 0;
  for (int k = 1; k <= max_shock_points; ++k) given += shocks.u1(k) != 0.0 || shocks.mach1(k) != 0.0;
  if (given < 1) {
    run_outcome.note_rejected("u1, mach1: a shock problem needs the speeds of its incident shocks");
    return;
  }
  each(shocks.u1, shocks.nsk, max_shock_points, "u1", [](double u) { return u == 0.0 || positive(u); },
       "a shock speed must be a positive number of m/s");
  each(shocks.mach1, shocks.nsk, max_shock_points, "mach1", [](double m) { return m == 0.0 || positive(m); },
       "a Mach number must be a positive number");
}

}  // namespace

std::string labelled_text(std::string_view label) {
  const auto end = label.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1));
}

std::string labelled(std::string_view label, double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return labelled_text(label) + "=" + text;
}

void check_case_temperatures() {
  const double top = therm.tg(4);
  if (!(top > 0.0)) return;
  // An assigned point above the data is stopped with the engine's own range message; the
  // unburned gas of a detonation or a shock fails later under another name.
  if (!miscl.detn && !miscl.shock) return;
  char why[120];
  std::snprintf(why, sizeof why, "above the %.0f K that the species data reach", top);
  each(inpt.t, indx.nt, max_temperatures, "t,k", [top](double t) { return !(t > top); }, why);
}

void check_case_inputs() {
  check_ratios();
  check_state();
  if (rockt.rkt) check_rocket();
  if (miscl.shock) check_shock();
}

}  // namespace vorel
