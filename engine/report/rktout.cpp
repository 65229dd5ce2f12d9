// The rocket page of the report: title, chamber pressure, the case header (out1), the
// pressure ratios, the property rows (out2), the Mach numbers, the performance
// parameters (Ae/At, c*, CF, vacuum and specific impulse) and the composition, in
// equilibrium or frozen. Before writing it computes the page's performance parameters and
// stores its plot rows; those run whether or not the report is written.
#include "report/rktout.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "io/report_sink.h"
#include "report/number_formats.h"
#include "report/out.h"
#include "report/rows.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/limits.h"
#include "state/single_precision.h"

namespace vorel {

namespace {

bool begins(std::string_view name, std::string_view head) { return name.substr(0, head.size()) == head; }
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

int throat_column() { return rockt.iopt != 0 ? 3 : 2; }

// Isp, Ivac and Mach number of columns 2..npt, c* from the throat and CF (miscr.x).
void performance(int npt) {
  const bool si = miscl.siunit != 0;
  const Real g = si ? 1.0 : standard_gravity;
  const Real f = si ? 1.0 : gravity_ft;
  const int t = throat_column();
  if (npt < t) rockt.cstr = 0.0;  // a page without its throat has no c*
  for (int k = 2; k <= npt; ++k) {
    const Real dh = prtout.hsum(1) - prtout.hsum(k);
    const Real u = std::sqrt(dh > 0.0 ? 2.0 * miscr.rr * dh : 0.0);
    rockt.spim(k) = u / g;
    const Real d = prtout.ppp(k) * prtout.wm(k) * rockt.spim(k) * g * g;
    const Real w = d != 0.0 ? miscr.rr * prtout.ttt(k) / d : 0.0;  // area per unit mass flow
    rockt.vaci(k) = rockt.spim(k) + prtout.ppp(k) * w;
    rockt.vmoc(k) = rockt.sonvel(k) != 0.0 ? g * rockt.spim(k) / rockt.sonvel(k) : 0.0;
    if (k == t) {
      rockt.cstr = w * prtout.ppp(1) * f;
      if (rockt.iopt != 0 && rockt.app(2) != 0.0) rockt.cstr /= rockt.app(2);  // c* refers to Pinf
    }
  }
  rockt.vmoc(1) = 0.0;
  if (npt >= t && prtout.gammas(t) == 0.0) rockt.vmoc(t) = 0.0;  // throat at a discontinuity
  for (int k = 2; k <= npt; ++k) miscr.x(k) = rockt.cstr != 0.0 ? f * rockt.spim(k) / rockt.cstr : 0.0;
}

// The plot rows of the rocket quantities: from column 1 on the first page of a chamber
// pressure, from the column after the throat on later pages.
void store_plot_rows(int npt) {
  rockt.spim(1) = 0.0;
  rockt.aeat(1) = 0.0;
  rockt.vmoc(1) = 0.0;
  rockt.vaci(1) = 0.0;
  miscr.x(1) = 0.0;
  const int first = rockt.page1 ? 1 : throat_column() + 1;
  const int nplt = clamped(indx.nplt, max_plot_variables);
  for (int m = 1; m <= nplt; ++m) {
    const std::string_view name = cdata.pltvar(m).view();
    const std::string_view tail = name.substr(1);
    const bool frozen_name = contains(tail, "fr") || contains(tail, "fz");
    if (miscl.eql ? frozen_name : !frozen_name) continue;
    for (int k = first; k <= npt; ++k) {
      Real v;
      if (begins(name, "pi/p") || begins(name, "pip"))
        v = rockt.iopt != 0 ? (prtout.ppp(k) != 0.0 ? prtout.ppp(1) / prtout.ppp(k) : 0.0) : rockt.app(k);
      else if (begins(name, "mach"))
        v = rockt.vmoc(k);
      else if (begins(name, "ae"))
        v = rockt.aeat(k);
      else if (begins(name, "cf"))
        v = miscr.x(k);
      else if (begins(name, "ivac"))
        v = rockt.vaci(k);
      else if (begins(name, "isp"))
        v = rockt.spim(k);
      else
        break;
      const int row = indx.iplt + (k - first + 1);
      if (row >= 1 && row <= max_plot_rows) prtout.pltout(row, m) = v;
    }
  }
}

// Rows that leave the chamber column blank: nine blanks stand in its field.
void blank_chamber_same_decimals(int d) {
  same_decimals(d);
  cdata.fmt(5) = cdata.fmt(4);  // the repeat count follows the skip
  cdata.fmt(4) = "9x, ";
}
void blank_chamber_per_point() {
  cdata.fmt(4) = "9x, ";
  cdata.fmt(5) = "    ";
}

void title() {
  if (miscl.eql) {
    report("(/////13X,' THEORETICAL ROCKET PERFORMANCE ASSUMING EQUILIBRIUM')");
    if (rockt.iopt != 0)
      report("(/11X,' COMPOSITION DURING EXPANSION FROM FINITE AREA COMBUSTOR')");
    else
      report("(/10X,' COMPOSITION DURING EXPANSION FROM INFINITE AREA COMBUSTOR')");
  } else {
    report("(/////10X,' THEORETICAL ROCKET PERFORMANCE ASSUMING FROZEN COMPOSITION')");
    if (rockt.nfz >= 2) report("(33X,'AFTER POINT',I2)", {rockt.nfz});
  }
  const int it = clamped(indx.it, 1, max_temperatures);
  if (prtout.ttt(1) == inpt.t(it)) report("(25X,'AT AN ASSIGNED TEMPERATURE  ')");
  report("(/1X,'Pinj',' =',F8.1,' PSIA')", {prtout.ppp(1) * psia_per_atm / bar_per_atm});
  if (rockt.iopt == 1)
    report("(' Ac/At =',F8.4,6X,'Pinj/Pinf =',F10.6)", {rockt.subar(1), rockt.app(2)});
  else if (rockt.iopt == 2)
    report("(' MDOT/Ac =',F10.3,' (KG/S)/M**2',6X,'Pinj/Pinf =',F10.6)", {rockt.ma, rockt.app(2)});
}

void column_headings(int npt) {
  const bool finite = rockt.iopt != 0;
  const int exits = npt - (finite ? 3 : 2);
  std::string layout = finite ? "(/17X,'INJECTOR  COMB END  THROAT'" : "(/17X,'CHAMBER   THROAT'";
  if (exits > 0) layout += "," + std::to_string(exits) + "(5X,'EXIT')";
  report(layout + ")");
}

void frozen_composition() {
  const bool mass = miscl.massf != 0;
  report("(/1X,A4,' FRACTIONS'/)", {mass ? "MASS" : "MOLE"});
  const int nfz = clamped(rockt.nfz, 1, max_points);
  const Real threshold = miscr.trace != 0.0 ? miscr.trace : frozen_fraction_floor;
  const int ngc = clamped(indx.ngc, max_species);
  std::vector<io::Item> line;
  for (int j = 1; j <= ngc; ++j) {
    const Real totn = prtout.totn(nfz);
    const Real x = mass ? comp.en(j, nfz) * therm.mw(j) : (totn != 0.0 ? comp.en(j, nfz) / totn : 0.0);
    if (x < threshold) continue;
    line.emplace_back(cdata.prod(j).view());
    line.emplace_back(x);
    if (line.size() == 6) {
      report("(1X,3(A15,F8.5,3X))", line);
      line.clear();
    }
  }
  if (!line.empty()) report("(1X,3(A15,F8.5,3X))", line);
}

}  // namespace

void rktout() {
  const int npt = page_points();
  const bool si = miscl.siunit != 0;
  if (!page_rows_wanted()) {
    // No report and no plot rows: only the performance values the rows would show.
    sonic_velocities();
    performance(npt);
    store_plot_rows(npt);
    return;
  }

  title();
  out1();
  column_headings(npt);

  // The pressure ratios (with a finite-area combustor Pinj/P, kept in miscr.x).
  per_point_decimals();
  if (rockt.iopt != 0) {
    miscr.x(1) = 1.0;
    for (int k = 2; k <= npt; ++k) miscr.x(k) = prtout.ppp(k) != 0.0 ? prtout.ppp(1) / prtout.ppp(k) : 0.0;
    varfmt(miscr.x.data());
    write_row("Pinj/P", miscr.x.data());
  } else {
    varfmt(rockt.app.data());
    write_row("Pinf/P", rockt.app.data());
  }

  out2();
  performance(npt);
  store_plot_rows(npt);

  same_decimals(3);
  write_row("MACH NUMBER", rockt.vmoc.data());
  if (miscl.trnspt) {
    out4();
    performance(npt);  // out4 may use miscr.x for its rows: CF is formed again
    miscr.x(1) = 0.0;
  }

  report("(/' PERFORMANCE PARAMETERS'/)");
  per_point_decimals();
  varfmt(rockt.aeat.data());
  blank_chamber_per_point();
  write_row_from("Ae/At", rockt.aeat.data(), 2);

  Array<Real, max_points> cstar;
  for (int k = 1; k <= max_points; ++k) cstar(k) = rockt.cstr;
  blank_chamber_same_decimals(1);
  write_row_from(si ? "CSTAR, M/SEC" : "CSTAR, FT/SEC", cstar.data(), 2);
  blank_chamber_same_decimals(4);
  write_row_from("CF", miscr.x.data(), 2);
  blank_chamber_same_decimals(1);
  write_row_from(si ? "Ivac, M/SEC" : "Ivac,LB-SEC/LB", rockt.vaci.data(), 2);
  write_row_from(si ? "Isp, M/SEC" : "Isp, LB-SEC/LB", rockt.spim.data(), 2);
  report("()");

  if (miscl.eql)
    out3();
  else
    frozen_composition();
}

}  // namespace vorel
