// The thermodynamic property rows of a page of points, with the values of the plot
// variables that name one of these properties, and each point's sonic velocity.
#include <cmath>
#include <string_view>

#include "io/report_sink.h"
#include "report/number_formats.h"
#include "report/out.h"
#include "report/rows.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/run_outcome.h"
#include "state/workspace.h"

namespace vorel {

namespace {

bool begins(std::string_view name, std::string_view head) { return name.substr(0, head.size()) == head; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The property a plot variable names, by the first rule its name matches; none when the
// name is a point-1 value (a "1" after its first character) or belongs to the other kind
// of results (frozen names, with "fz" or "fr", only for frozen results and the others only
// for equilibrium results).
Int* plot_column_of(std::string_view name) {
  PlotColumns& c = report_values.column;
  const std::string_view tail = name.substr(1);
  if (contains(tail, "1")) return nullptr;
  const bool frozen_name = contains(tail, "fz") || contains(tail, "fr");
  if (miscl.eql ? frozen_name : !frozen_name) return nullptr;
  if (contains(name, "dlnt")) return &c.dlvtp;
  if (contains(name, "dlnp")) return &c.dlvpt;
  if (begins(name, "pran")) return &c.pran;
  if (begins(name, "cond")) return &c.cond;
  if (begins(name, "phi")) return &c.phi;
  if (begins(name, "p")) return &c.p;
  if (begins(name, "t")) return &c.t;
  if (begins(name, "rho")) return &c.rho;
  if (begins(name, "h")) return &c.h;
  if (begins(name, "u")) return &c.u;
  if (begins(name, "gam")) return &c.gam;
  if (begins(name, "son")) return &c.son;
  if (begins(name, "g")) return &c.g;
  if (begins(name, "s")) return &c.s;
  if (begins(name, "m") && !begins(name, "ma")) return begins(name, "mw") && !miscl.gonly ? &c.mw : &c.m;
  if (begins(name, "cp")) return &c.cp;
  if (begins(name, "vis")) return &c.vis;
  if (begins(name, "o/f")) return &c.oxfl;
  if (begins(name, "%f")) return &c.fuel;
  if (begins(name, "f/a")) return &c.fa;
  if (begins(name, "r,ce")) return &c.eqrat;
  return nullptr;
}

// The rocket page fills its pressure-ratio columns itself, after this page's rules: such a
// name taken here too loses nothing.
bool filled_by_rocket_page(std::string_view name) { return rockt.rkt && (begins(name, "pi/p") || begins(name, "pip")); }

// miscr.x holds the row under way; its values also go to the plot column m.
void store_row(Int m, int npt) {
  for (int i = 1; i <= npt; ++i) store_plot(m, i, miscr.x(i));
}

void fixed_row(std::string_view label, int decimals, Int m, int npt) {
  store_row(m, npt);
  same_decimals(decimals);
  write_row(label, miscr.x.data());
}

void varying_row(std::string_view label, const Real* decimals_from, Int m, int npt) {
  store_row(m, npt);
  per_point_decimals();
  varfmt(decimals_from);
  write_row(label, miscr.x.data());
}

}  // namespace

void out2() {
  report_values.column = PlotColumns{};
  const int nplt = clamped(indx.nplt, max_plot_variables);
  // Two names of the plot list taken for one property leave the first one's column empty:
  // said once in a case.
  const int case_number = static_cast<int>(run_outcome.cases.size());
  const bool say = case_number == 0 || report_values.plot_names_run != run_outcome.runs ||
                   report_values.plot_names_case != case_number;
  report_values.plot_names_run = run_outcome.runs;
  report_values.plot_names_case = case_number;
  for (int k = 1; k <= nplt; ++k) {
    Int* column = plot_column_of(cdata.pltvar(k).view());
    if (!column) continue;
    if (say && *column != 0 && *column != k && !filled_by_rocket_page(cdata.pltvar(*column).view()))
      report_warning(OutcomeKind::input_ignored,
                     "(/' WARNING!!  PLOT VARIABLES ',A15,' AND ',A15,' ARE TAKEN FOR ONE PROPERTY:'/' THE COLUMN OF "
                     "THE FIRST STAYS EMPTY (OUT2)')",
                     {cdata.pltvar(*column).view(), cdata.pltvar(k).view()});
    *column = k;
  }

  report_values.skip = 0;
  if (rockt.rkt && !rockt.page1) report_values.skip = rockt.iopt ? 3 : 2;

  const PlotColumns& c = report_values.column;
  const int npt = page_points();
  for (int i = 1; i <= npt; ++i) {
    store_plot(c.oxfl, i, miscr.oxfl);
    store_plot(c.fuel, i, report_values.fuel_percent);
    store_plot(c.phi, i, report_values.phi);
    store_plot(c.fa, i, 1.0 / miscr.oxfl);
    store_plot(c.eqrat, i, miscr.eqrat);
  }
  if (npt == 0) return;

  const bool si = miscl.siunit != 0;
  const Real r = miscr.r;

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.ppp(i) * (si ? 1.0 : atm_per_bar);
  varying_row(si ? "P, BAR" : "P, ATM", prtout.ppp.data(), c.p, npt);

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.ttt(i);
  fixed_row("T, K", 2, c.t, npt);

  // A point without a volume has no finite density: its entry shows 0.
  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.vlm(i) != 0.0 ? (si ? 1.0e5 : 100.0) / prtout.vlm(i) : 0.0;
  store_row(c.rho, npt);
  Text<15> label;
  label = si ? "RHO, KG/CU M" : "RHO, G/CC";
  efmt(cdata.fmt(4), label, miscr.x.data());

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.hsum(i) * r;
  varying_row(si ? "H, KJ/KG" : "H, CAL/G", miscr.x.data(), c.h, npt);

  for (int i = 1; i <= npt; ++i)
    miscr.x(i) = (prtout.hsum(i) - prtout.ppp(i) * prtout.vlm(i) / miscr.rr) * r;
  varying_row(si ? "U, KJ/KG" : "U, CAL/G", miscr.x.data(), c.u, npt);

  for (int i = 1; i <= npt; ++i) miscr.x(i) = (prtout.hsum(i) - prtout.ttt(i) * prtout.ssum(i)) * r;
  varying_row(si ? "G, KJ/KG" : "G, CAL/G", miscr.x.data(), c.g, npt);

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.ssum(i) * r;
  fixed_row(si ? "S, KJ/(KG)(K)" : "S, CAL/(G)(K)", 4, c.s, npt);

  report("()");

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.wm(i);
  fixed_row("M, (1/n)", 3, c.m, npt);

  if (!miscl.gonly) {
    for (int i = 1; i <= npt; ++i) miscr.x(i) = 1.0 / prtout.totn(i);
    fixed_row("MW, MOL WT", 3, c.mw, npt);
  }

  if (miscl.eql) {
    for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.dlvpt(i);
    fixed_row("(dLV/dLP)t", 5, c.dlvpt, npt);
    for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.dlvtp(i);
    fixed_row("(dLV/dLT)p", 4, c.dlvtp, npt);
  }

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.cpr(i) * r;
  fixed_row(si ? "Cp, KJ/(KG)(K)" : "Cp, CAL/(G)(K)", 4, c.cp, npt);

  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.gammas(i);
  fixed_row("GAMMAs", 4, c.gam, npt);

  sonic_velocities();
  for (int i = 1; i <= npt; ++i) miscr.x(i) = rockt.sonvel(i);
  fixed_row("SON VEL,M/SEC", 1, c.son, npt);
}

void sonic_velocities() {
  const int npt = page_points();
  for (int i = 1; i <= npt; ++i) rockt.sonvel(i) = std::sqrt(miscr.rr * prtout.gammas(i) * prtout.ttt(i) / prtout.wm(i));
}

bool page_rows_wanted() { return reporting() || indx.nplt > 0; }

}  // namespace vorel
