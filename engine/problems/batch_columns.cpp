/*
 * Does the bookkeeping around each point of a batch. BatchCursor::begin sets the mixture ratio and
 * the counters, the caller computes the point, and end copies its results and its outcome into the
 * caller's columns. Storing the outcome also cuts the run's record back to the mark taken in
 * begin, so the next point starts from the same record length. BatchStart saves the composition
 * and puts it back for a point that must not start from the one before.
 */
#include "problems/batch_columns.h"

#include <cmath>
#include <limits>

#include "state/blocks.h"
#include "equilibrium/newof.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The engine's transport units, millipoise and mW/(cm K), in SI.
constexpr double pa_s_per_millipoise = 1e-4;
constexpr double w_mk_per_mw_cmk = 0.1;

// A null column is skipped, so a caller can ask for only some of the results.
void put(double* column, std::size_t i, double value) {
  if (column) column[i] = value;
}

}  // namespace

void BatchStart::keep() {
  // Clamped, so that the loops here and in restore() cover at most max_in_solution entries.
  npr_ = clamped(indx.npr, 0, max_in_solution);
  for (int n = 1; n <= npr_; ++n) jcond_[n] = indx.jcond(n);
  for (int j = 1; j <= max_species; ++j) en_[j] = comp.en(j, 1), enln_[j] = comp.enln(j);
  enn_ = comp.enn, ennl_ = comp.ennl, sumn_ = comp.sumn, gonly_ = miscl.gonly;
}

void BatchStart::restore() const {
  indx.npr = npr_;
  for (int n = 1; n <= npr_; ++n) indx.jcond(n) = jcond_[n];
  for (int j = 1; j <= max_species; ++j) comp.en(j, 1) = en_[j], comp.enln(j) = enln_[j], comp.deln(j) = 0.0;
  comp.enn = enn_, comp.ennl = ennl_, comp.sumn = sumn_, miscl.gonly = gonly_;
  // These three, like deln above, are not saved by keep() and start again from zero.
  misci.jsol = 0;
  misci.jliq = 0;
  misci.lsave = 0;
}

// The oxidant-to-fuel ratio of an equivalence ratio, as the reader turns one; false when
// the reactants give none.
bool equivalence_ratio(double e, double& oxf) {
  // With vmin(2) = -0.125, vpls(1) = 0.25 and the other two 0, x is 0.125; e = 1 gives 0.125 /
  // 0.25 = 0.5 and e = 2 gives 0.25.
  const double x = -inpt.vmin(2) - inpt.vpls(2);
  const double d = e * (inpt.vmin(1) + inpt.vpls(1));
  // The negated comparison also refuses a NaN d; oxf is then left as it was.
  if (!(std::fabs(d) >= 1e-30) || !std::isfinite(e)) return false;
  oxf = x / d;
  return true;
}

bool point_ratio(const double* oxf, const double* phi, std::size_t i, double& ratio) {
  ratio = oxf ? oxf[i] : inpt.oxf(1);
  if (oxf || !phi || equivalence_ratio(phi[i], ratio)) return true;
  run_outcome.begin_point(1, 1, 1, 0.0, 0.0, 0.0);
  report_failure(OutcomeKind::dataset, "(/' UNABLE TO PROCESS EQUIVALENCE RATIO =',E11.4,'(INPUT)')", {phi[i]});
  run_outcome.end_point(PointStatus::failed);
  return false;
}

bool BatchCursor::begin(const double* oxf, const double* phi, std::size_t i, BatchColumns& out) {
  // Taken before point_ratio, so that what a refused ratio records lies after the mark, where
  // end() looks for it.
  first_ = record_mark();
  new_ratio_ = false;
  double ratio = 0.0;
  if (!point_ratio(oxf, phi, i, ratio)) {
    end(out, i, false);
    return false;
  }
  // Neighbouring points of equal ratio share one newof() call. A NaN ratio differs from itself and
  // so calls it each time.
  if (!have_ratio_ || ratio != ratio_) {
    miscr.oxfl = ratio;
    newof();
    ratio_ = ratio;
    have_ratio_ = true;
    new_ratio_ = true;
  }
  indx.npt = 1;
  indx.ip = 1;
  indx.it = 1;
  return true;
}

void BatchCursor::end(BatchColumns& out, std::size_t i, bool solved) const {
  store_point(out, i, 1, solved);
  store_outcome(out, i, first_);
}

int BatchColumns::intern(const std::string& text) {
  // The number offered is the index the text would get in messages. A known text keeps its old
  // number, so both containers must grow together.
  auto [at, added] = message_index.try_emplace(text, static_cast<int>(messages.size()));
  if (added) messages.push_back(text);
  return at->second;
}

void store_point(BatchColumns& out, std::size_t i, int k, bool has_results) {
  // Guards each read at k below; without results the result columns get NaN.
  const bool ok = has_results && k >= 1 && k <= max_points;
  const double t = ok ? prtout.ttt(k) : nan;
  const double p = ok ? prtout.ppp(k) : nan;
  const double v = ok ? prtout.vlm(k) : nan;
  const double r = miscr.rr / 1000.0;  // kJ/(kg-mol K)
  const double wm = ok ? prtout.wm(k) : nan;
  const double gammas = ok ? prtout.gammas(k) : nan;
  put(out.oxf, i, miscr.oxfl);
  put(out.t, i, t);
  put(out.p, i, p);
  put(out.rho, i, ok && v != 0.0 ? 1e5 / v : nan);
  put(out.h, i, ok ? prtout.hsum(k) * r : nan);
  // v is 1e5 times the volume in m^3/kg and p is in bar, so p * v is already in J/kg, like hsum *
  // rr.
  put(out.u, i, ok ? (prtout.hsum(k) * miscr.rr - p * v) / 1000.0 : nan);
  put(out.g, i, ok ? (prtout.hsum(k) - t * prtout.ssum(k)) * r : nan);
  put(out.s, i, ok ? prtout.ssum(k) * r : nan);
  put(out.m, i, wm);
  put(out.mw, i, ok && prtout.totn(k) > 0.0 ? 1.0 / prtout.totn(k) : nan);
  put(out.cp, i, ok ? prtout.cpr(k) * r : nan);
  put(out.gammas, i, gammas);
  // no sound speed where the gamma is not positive (a gas beyond its data)
  put(out.son, i, ok && wm > 0.0 && gammas > 0.0 ? std::sqrt(miscr.rr * t * gammas / wm) : nan);
  put(out.dlvpt, i, ok ? prtout.dlvpt(k) : nan);
  put(out.dlvtp, i, ok ? prtout.dlvtp(k) : nan);
  put(out.vis, i, ok ? trpts.vis(k) * pa_s_per_millipoise : nan);
  put(out.cpeql, i, ok ? trpts.cpeql(k) : nan);
  put(out.coneql, i, ok ? trpts.coneql(k) * w_mk_per_mw_cmk : nan);
  put(out.preql, i, ok ? trpts.preql(k) : nan);
  put(out.cpfro, i, ok ? trpts.cpfro(k) : nan);
  put(out.confro, i, ok ? trpts.confro(k) * w_mk_per_mw_cmk : nan);
  put(out.prfro, i, ok ? trpts.prfro(k) : nan);
  if (out.x && out.species > 0) {
    double* row = out.x + i * out.species;
    const double total = ok ? prtout.totn(k) : 0.0;
    const int ngc = clamped(indx.ngc, 0, max_species);
    for (std::size_t j = 1; j <= out.species; ++j) {
      if (!(total > 0.0)) {
        row[j - 1] = nan;
      } else {
        // Species beyond ngc get 0, so that the row still has out.species entries.
        const double en = static_cast<int>(j) <= ngc ? comp.en(static_cast<int>(j), k) : 0.0;
        row[j - 1] = en > 0.0 ? en / total : 0.0;
      }
    }
  }
}

void store_outcome(BatchColumns& out, std::size_t i, std::size_t first) {
  CaseOutcome* c = run_outcome.open_case();
  // These defaults stand when neither a point nor a case message was recorded since the mark.
  PointStatus status = PointStatus::failed;
  OutcomeKind kind = OutcomeKind::unsolvable_state;
  std::string text = "NO RESULT FOR THE POINT";
  if (c && c->points.size() > first) {
    const PointOutcome& p = c->points.back();
    status = p.status;
    kind = p.kind;
    text.clear();
    for (const OutcomeMessage& m : p.messages) text += (text.empty() ? "" : "; ") + m.text;
  } else if (c && !c->messages.empty()) {
    kind = c->messages.front().kind;
    text.clear();
    for (const OutcomeMessage& m : c->messages) text += (text.empty() ? "" : "; ") + m.text;
  }
  if (out.status) out.status[i] = static_cast<int>(status);
  // A converged point gets kind none and message -1, even when messages were recorded with it.
  if (out.kind) out.kind[i] = static_cast<int>(status == PointStatus::converged ? OutcomeKind::none : kind);
  if (out.message) out.message[i] = status == PointStatus::converged || text.empty() ? -1 : out.intern(text);
  // Must come last: p refers into the points removed here.
  cut_record(first);
}

std::size_t record_mark() {
  const CaseOutcome* c = run_outcome.open_case();
  return c ? c->points.size() : 0;
}

void cut_record(std::size_t first) {
  CaseOutcome* c = run_outcome.open_case();
  if (!c) return;
  if (c->points.size() > first) c->points.resize(first);
  // Cleared whole, so that the next point cannot take these messages for its own.
  c->messages.clear();
}

}  // namespace vorel
