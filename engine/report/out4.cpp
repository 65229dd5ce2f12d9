// Transport rows of the property report: viscosity, heat capacity, conductivity and
// Prandtl number, with equilibrium reactions and frozen, of each point of the page
// (trpts), with the values of the plot variables that name them. A page none of whose
// points had transport species has no transport rows.
#include "io/report_sink.h"
#include "report/number_formats.h"
#include "report/out.h"
#include "report/rows.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {

void fixed_rows(const Real* cp, const Real* con, const Real* pr) {
  same_decimals(4);
  write_row(miscl.siunit ? "Cp, KJ/(KG)(K)" : "Cp, CAL/(G)(K)", cp);
  write_row("CONDUCTIVITY", con);
  write_row("PRANDTL NUMBER", pr);
}

}  // namespace

void out4() {
  const int npt = page_points();
  bool any = false;
  for (int i = 1; i <= npt; ++i)
    if (!workspace.transport.no_species(i)) any = true;
  if (!any) return;

  report(miscl.siunit ? "(/' TRANSPORT PROPERTIES (GASES ONLY)'/'   CONDUCTIVITY IN UNITS OF MILLIWATTS/(CM)(K)'/)"
                      : "(/' TRANSPORT PROPERTIES (GASES ONLY)'/"
                        "'   CONDUCTIVITY IN UNITS OF MILLICALORIES/(CM)(K)(SEC)'/)");

  const PlotColumns& c = report_values.column;
  const bool eql = miscl.eql != 0;
  for (int i = 1; i <= npt; ++i) {
    store_plot(c.cond, i, eql ? trpts.coneql(i) : trpts.confro(i));
    store_plot(c.pran, i, eql ? trpts.preql(i) : trpts.prfro(i));
    store_plot(c.vis, i, trpts.vis(i));
  }

  per_point_decimals();
  varfmt(trpts.vis.data());
  write_row("VISC,MILLIPOISE", trpts.vis.data());

  if (eql) {
    report("(/'  WITH EQUILIBRIUM REACTIONS'/)");
    fixed_rows(trpts.cpeql.data(), trpts.coneql.data(), trpts.preql.data());
  }
  report("(/'  WITH FROZEN REACTIONS'/)");
  fixed_rows(trpts.cpfro.data(), trpts.confro.data(), trpts.prfro.data());
}

}  // namespace vorel
