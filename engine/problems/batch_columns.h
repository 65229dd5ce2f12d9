// The caller's arrays that a batch of points is written into: one entry per point, in SI
// units as the Python interface gives them; nullptr where a column is not wanted.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "state/arrays.h"
#include "state/limits.h"

namespace vorel {

struct BatchColumns {
  double* oxf = nullptr;     // the oxidant-to-fuel mass ratio of the point
  double* t = nullptr;       // K
  double* p = nullptr;       // bar
  double* rho = nullptr;     // kg/m^3
  double* h = nullptr;       // kJ/kg
  double* u = nullptr;       // kJ/kg
  double* g = nullptr;       // kJ/kg
  double* s = nullptr;       // kJ/(kg K)
  double* m = nullptr;       // g/mol, 1/n: the gas's molecular weight
  double* mw = nullptr;      // g/mol, the mixture's with its condensed species
  double* cp = nullptr;      // kJ/(kg K)
  double* gammas = nullptr;  // isentropic exponent
  double* son = nullptr;     // sonic velocity, m/s
  double* dlvpt = nullptr;   // (dlnV/dlnP) at constant T
  double* dlvtp = nullptr;   // (dlnV/dlnT) at constant P
  // Transport (when the case asks for it): viscosity Pa s, cp kJ/(kg K), conductivity
  // W/(m K) and Prandtl number, with the reactions' share and frozen.
  double* vis = nullptr;
  double* cpeql = nullptr;
  double* coneql = nullptr;
  double* preql = nullptr;
  double* cpfro = nullptr;
  double* confro = nullptr;
  double* prfro = nullptr;
  // Mole fractions of products 1..species: row i holds point i's.
  double* x = nullptr;
  std::size_t species = 0;
  // Per point: its PointStatus, its OutcomeKind, and the index of its message in
  // `messages` (-1: none).
  int* status = nullptr;
  int* kind = nullptr;
  int* message = nullptr;
  std::vector<std::string> messages;
  std::unordered_map<std::string, int> message_index;

  int intern(const std::string& text);
};

// The estimate the case starts with, as the driver left it in column 1 (with the condensed
// species inserted), so that a point after a failed one starts where the first did.
class BatchStart {
 public:
  void keep();     // the estimate column 1 holds now
  void restore() const;

 private:
  int npr_ = 0;
  int jcond_[max_in_solution + 1] = {};
  double en_[max_species + 1] = {}, enln_[max_species + 1] = {};
  double enn_ = 0.0, ennl_ = 0.0, sumn_ = 0.0;
  Flag gonly_ = 1;
};

// The oxidant-to-fuel ratio of an equivalence ratio, as the reader turns one; false when
// the reactants give none.
bool equivalence_ratio(double e, double& oxf);

// Point i's mixture ratio: oxf[i], else that of phi[i], else the case's first. False when
// phi[i] gives none: a failed point is then recorded with the reader's message.
bool point_ratio(const double* oxf, const double* phi, std::size_t i, double& ratio);

// The walk of a batch over its points, each in report column 1.
class BatchCursor {
 public:
  // Begins point i: notes where its records start, sets its mixture ratio (oxf[i], else
  // that of phi[i], else the case's first; newof when it changes). False when phi[i]
  // gives no ratio: the point is then stored as failed with the reader's message.
  bool begin(const double* oxf, const double* phi, std::size_t i, BatchColumns& out);
  // Stores point i's results (when solved) and outcome.
  void end(BatchColumns& out, std::size_t i, bool solved) const;
  bool new_ratio() const { return new_ratio_; }  // newof ran for this point

 private:
  std::size_t first_ = 0;
  bool have_ratio_ = false, new_ratio_ = false;
  double ratio_ = 0.0;
};

// Writes the results of column k of the state blocks as point i (NaN everywhere when
// the point has none).
void store_point(BatchColumns& out, std::size_t i, int k, bool has_results);

// The number of points the open case has recorded (0 outside a case): where the records
// of the point about to be solved start.
std::size_t record_mark();

// Cuts the open case's records back to the first `first` points, and drops its messages:
// a batch of a million points keeps none of them.
void cut_record(std::size_t first);

// Writes point i's status, kind and message from the outcome record of the open case: the
// last point recorded since `first` (the number of points the case held before it); a
// point that left no record failed for the case's reason. The record is then cut back
// (cut_record).
void store_outcome(BatchColumns& out, std::size_t i, std::size_t first);

}  // namespace vorel
