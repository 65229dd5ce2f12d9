// The converged point: the two derivative passes (temperature, then pressure) and the
// results stored in column indx.npt of prtout, with the final checks of the point.
#include <cmath>

#include "equilibrium/iteration_state.h"
#include "io/report_sink.h"
#include "state/run_outcome.h"
#include "state/blocks.h"
#include "state/single_precision.h"
#include "state/workspace.h"

namespace vorel::equilibrium {

namespace {

constexpr double exp_floor = -87.0;
constexpr double near_range_low = 0.8;   // of therm.tg(1)
constexpr double near_range_high = 1.1;  // of therm.tg(4)

// The held liquid joins the end of the list again with the solid's own moles back.
void restore_held_pair() {
  if (!st.pair_merged) return;
  st.pair_merged = false;
  const int k = point();
  const int jsol = misci.jsol, jliq = misci.jliq;
  if (indx.npr < max_in_solution) {
    indx.npr = indx.npr + 1;
    indx.jcond(indx.npr) = jliq;
  }
  comp.en(jsol, k) = st.solid_own_moles;
  prtout.hsum(k) = prtout.hsum(k) + (therm.h0(jliq) - therm.h0(jsol)) * comp.en(jliq, k);
}

}  // namespace

// s/R of the mixture: the gases at their partial pressures, the condensed species pure.
void form_entropy() {
  const int k = point();
  double s = 0.0;
  for (int j = 1; j <= indx.ng; ++j) {
    const double nj = comp.en(j, k);
    if (nj != 0.0) s = s + nj * (therm.s(j) - comp.enln(j) - miscr.tm);
  }
  for (int i = 1; i <= indx.npr; ++i) {
    const int j = indx.jcond(i);
    s = s + comp.en(j, k) * therm.s(j);
  }
  prtout.ssum(k) = s;
}

// A held solid-liquid pair runs the derivative passes as one phase: the liquid's moles
// go to the solid and the liquid leaves the list until the pressure pass.
void merge_held_pair() {
  const int k = point();
  const int jsol = misci.jsol, jliq = misci.jliq;
  int position = 0;
  bool solid_in = false;
  for (int i = 1; i <= indx.npr; ++i) {
    if (indx.jcond(i) == jliq) position = i;
    if (indx.jcond(i) == jsol) solid_in = true;
  }
  if (position == 0 || !solid_in) return;
  st.solid_own_moles = comp.en(jsol, k);
  comp.en(jsol, k) = comp.en(jsol, k) + comp.en(jliq, k);
  for (int i = position; i < indx.npr; ++i) indx.jcond(i) = indx.jcond(i + 1);
  indx.npr = indx.npr - 1;
  st.pair_merged = true;
}

Next temperature_derivatives() {
  const int k = point();
  const int q1 = misci.iq1;
  const int q2 = q1 + 1;
  prtout.dlvtp(k) = 1.0 - miscr.x(q1);
  double cp = miscr.g(q2, q2);
  for (int i = 1; i <= q1; ++i) cp = cp - miscr.g(q2, i) * miscr.x(i);
  prtout.cpr(k) = cp;
  miscl.pderiv = 1;
  return Next::pass;
}

Next pressure_derivatives() {
  const int k = point();
  prtout.dlvpt(k) = miscr.x(misci.iq1) - 1.0;
  prtout.gammas(k) =
      -1.0 / (prtout.dlvpt(k) + prtout.dlvtp(k) * prtout.dlvtp(k) * comp.enn / prtout.cpr(k));
  if (st.pair_merged) {
    prtout.gammas(k) = -1.0 / prtout.dlvpt(k);
    restore_held_pair();
  }
  return Next::results;
}

// The frozen-composition values stand in for a singular derivative system.
Next derivative_singular() {
  const int k = point();
  report_failure(OutcomeKind::derivative_singular, "(/' DERIVATIVE MATRIX SINGULAR (EQLBRM)')");
  prtout.dlvpt(k) = -1.0;
  prtout.dlvtp(k) = 1.0;
  prtout.cpr(k) = therm.cpsum;
  prtout.gammas(k) = -1.0 / (comp.enn / therm.cpsum - 1.0);
  restore_held_pair();
  return Next::results;
}

Next final_results() {
  const int k = point();
  prtout.hsum(k) = miscr.tt * prtout.hsum(k);
  prtout.vlm(k) = comp.enn * miscr.rr * miscr.tt / miscr.pp;
  prtout.wm(k) = 1.0 / comp.enn;
  prtout.ttt(k) = miscr.tt;
  prtout.ppp(k) = miscr.pp;

  const double gas_fraction = comp.enn / prtout.totn(k);
  if (gas_fraction < single_1e_4)
    report_warning(OutcomeKind::low_gas_fraction, "(/' WARNING!  RESULTS MAY BE WRONG FOR POINT',I3,' DUE TO',        /' LOW MOLE FRACTION OF GASES (',E15.8,') (EQLBRM)')",
           {indx.npt, gas_fraction});

  if (miscr.trace != 0.0) {
    for (int j = 1; j <= indx.ng; ++j)
      if (!contains_eliminated(j) && comp.enln(j) > exp_floor) comp.en(j, k) = std::exp(comp.enln(j));
  }

  if (debugging())
    report("(/' POINT=',I3,3X,'P=',E13.6,3X,'T=',E13.6,/3X,'H/R=',             E13.6,3X,'S/R=',E13.6,/3X,'M=',E13.6,3X,'CP/R=',E13.6,3X,         'DLVPT=',E13.6,/3X,'DLVTP=',E13.6,3X,'GAMMA(S)=',E13.6,3X,        'V=',E13.6)",
           {indx.npt, miscr.pp, miscr.tt, prtout.hsum(k), prtout.ssum(k), prtout.wm(k), prtout.cpr(k),
            prtout.dlvpt(k), prtout.dlvtp(k), prtout.gammas(k), prtout.vlm(k)});

  const double t = miscr.tt;
  if ((therm.tg(1) <= t && t <= therm.tg(4)) || miscl.shock) return Next::done;
  report_failure(OutcomeKind::temperature_range,
                 "(' THE TEMPERATURE=',E12.4,' IS OUT OF RANGE FOR POINT',I5,        '(EQLBRM)')", {t, indx.npt});
  if (near_range_low * therm.tg(1) <= t && t <= near_range_high * therm.tg(4)) return Next::done;
  // The point stays in the results, but the problem stops here.
  miscr.tt = 0.0;
  report_failure(OutcomeKind::stopped, "(/' CALCULATIONS STOPPED AFTER POINT',I3,'(EQLBRM)')", {indx.npt});
  return Next::done;
}

}  // namespace vorel::equilibrium
