#include "species/third_range.h"

#include <cmath>

#include "state/single_precision.h"

namespace vorel {

namespace {

constexpr double limit_temperature = 1.0e6;  // K, where the line reaches its limit

// Cp/R at very high temperature: translation alone for atoms, translation and rotation
// for diatomics, and the fully excited value 3n - 1.75 for larger molecules.
double high_temperature_cp(double atoms) {
  if (atoms <= monatomic_atom_limit) return 2.5;
  if (atoms <= diatomic_atom_limit) return 4.5;
  return 3.0 * atoms - 1.75;
}

}  // namespace

double atom_total(const SpeciesRecord& r) {
  double total = 0.0;
  for (int k = 1; k <= 5; ++k) {
    if (r.symbol(k) == "" || r.symbol(k) == "E") break;
    total += r.count(k);
  }
  return total;
}

void synthesize_third_range(SpeciesRecord& r, double t) {
  const double c_limit = high_temperature_cp(atom_total(r));

  // Cp/R, H/RT without b1/T and S/R without b2 of set 2 at t.
  const double ln_t = std::log(t);
  double c = 0.0, h = 0.0, s = 0.0;
  for (int k = 1; k <= 7; ++k) {
    const double a = r.coef(k, 2);
    const double tk = std::pow(t, k - 3);
    c += a * tk;
    h += k == 2 ? a * ln_t / t : a * tk / (k - 2);
    s += k == 3 ? a * ln_t : a * tk / (k - 3);
  }
  const double b1 = r.coef(8, 2);
  const double b2 = r.coef(9, 2);

  const double a1 = (c - c_limit) / (t - limit_temperature);
  const double a0 = c - a1 * t;
  for (int n = 1; n <= 9; ++n) r.coef(n, 3) = 0.0;
  r.coef(3, 3) = a0;
  r.coef(4, 3) = a1;
  r.coef(8, 3) = (h - a0 - a1 * t / 2.0) * t + b1;
  r.coef(9, 3) = b2 - a0 * ln_t + s - a1 * t;
}

}  // namespace vorel
