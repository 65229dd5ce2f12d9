// The detonation page of the report. Its rows go through the row layout like every
// property row; the burned gas rows are out2's (and out3's, out4's).
#include "report/detonation_report.h"

#include <cmath>
#include <string_view>

#include "io/report_sink.h"
#include "report/out.h"
#include "report/rows.h"
#include "state/blocks.h"

namespace vorel {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
bool begins(std::string_view name, std::string_view head) { return name.substr(0, head.size()) == head; }

double sound_speed(const Unburned& u) { return std::sqrt(miscr.rr * u.gamma1 * u.t1 / u.m1); }

// The plot values of the page that belong to the detonation: the unburned gas (names with
// a "1" after their first character) and the wave's speed and Mach number.
void store_plot_values(const Unburned (&col)[max_points + 1], int npt) {
  const int nplt = clamped(indx.nplt, max_plot_variables);
  const bool si = miscl.siunit != 0;
  for (int m = 1; m <= nplt; ++m) {
    const std::string_view name = cdata.pltvar(m).view();
    for (int i = 1; i <= npt; ++i) {
      const Unburned& u = col[i];
      double value;
      if (contains(name.substr(1), "1")) {
        if (begins(name, "son")) {
          value = sound_speed(u);
        } else if (begins(name, "gam")) {
          value = u.gamma1;
        } else if (begins(name, "h")) {
          value = u.h1;
        } else if (begins(name, "t")) {
          value = u.t1;
        } else if (begins(name, "p")) {
          value = si ? u.p1 : u.p1 * atm_per_bar;
        } else {
          continue;
        }
      } else if (contains(name, "vel")) {
        value = rockt.sonvel(i);
      } else if (contains(name, "mach")) {
        value = rockt.vmoc(i);
      } else {
        continue;
      }
      const int r = indx.iplt + i;
      if (r >= 1 && r <= max_plot_rows) prtout.pltout(r, m) = value;
    }
  }
}

// The unburned gas section; its sound speed is left in rockt.sonvel.
void write_unburned_gas(const Unburned (&col)[max_points + 1], int npt) {
  const bool si = miscl.siunit != 0;
  report("(/' UNBURNED GAS'/)");
  for (int i = 1; i <= npt; ++i) inpt.v(i) = si ? col[i].p1 : col[i].p1 * atm_per_bar;
  write_row(si ? "P1, BAR" : "P1, ATM", 4, inpt.v.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = col[i].t1;
  write_row("T1, K", 2, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = col[i].h1;
  write_row(si ? "H1, KJ/KG" : "H1, CAL/G", 2, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = col[i].m1;
  write_row("M1, (1/n)", 3, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = col[i].gamma1;
  write_row("GAMMA1", 4, miscr.x.data());
  for (int i = 1; i <= npt; ++i) {
    rockt.sonvel(i) = sound_speed(col[i]);
    miscr.x(i) = rockt.sonvel(i);
  }
  write_row("SON VEL1,M/SEC", 1, miscr.x.data());
}

// The detonation parameters section, from the burned gas's sound speed in rockt.sonvel,
// which becomes the wave's speed.
void write_detonation_parameters(const Unburned (&col)[max_points + 1], int npt) {
  report("(/' DETONATION PARAMETERS'/)");
  for (int i = 1; i <= npt; ++i) inpt.v(i) = prtout.ppp(i) / col[i].p1;
  write_row("P/P1", 3, inpt.v.data());
  for (int i = 1; i <= npt; ++i) rockt.pcp(i) = prtout.ttt(i) / col[i].t1;
  write_row("T/T1", 3, rockt.pcp.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = prtout.wm(i) / col[i].m1;
  write_row("M/M1", 4, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = col[i].rho_ratio;
  write_row("RHO/RHO1", 4, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = rockt.vmoc(i);
  write_row("DET MACH NUMBER", 4, miscr.x.data());
  // The wave's speed: the burned gas leaves at its sound speed, rho/rho1 times slower.
  for (int i = 1; i <= npt; ++i) {
    rockt.sonvel(i) *= col[i].rho_ratio;
    miscr.x(i) = rockt.sonvel(i);
  }
  write_row("DET VEL,M/SEC", 1, miscr.x.data());
}

}  // namespace

bool write_detonation_page(const Unburned (&col)[max_points + 1], bool after_page) {
  const int npt = clamped(indx.npt, max_points);
  if (npt == 0) return false;
  if (after_page) report("(///)");
  report("(//21X,'DETONATION PROPERTIES OF AN IDEAL REACTING GAS')");
  out1();
  write_unburned_gas(col, npt);
  // out2 leaves the burned gas's sound speed in rockt.sonvel.
  report("(/' BURNED GAS'/)");
  out2();
  if (miscl.trnspt) out4();
  write_detonation_parameters(col, npt);
  store_plot_values(col, npt);
  out3();
  indx.iplt = indx.iplt + npt < max_plot_rows ? indx.iplt + npt : max_plot_rows;
  return true;
}

}  // namespace vorel
