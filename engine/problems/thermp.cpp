// Equilibrium at assigned states: temperature and pressure, enthalpy and pressure,
// entropy and pressure, and the same with volume. Loops over the mixture ratios, the
// pressures (or volumes) and the temperatures of the case, one equilibrium point each,
// and has every column of up to eight points written by the property report.
#include "problems/thermp.h"

#include "equilibrium/assigned_point.h"
#include "equilibrium/newof.h"
#include "equilibrium/seten.h"
#include "io/report_sink.h"
#include "report/out.h"
#include "state/blocks.h"
#include "state/workspace.h"
#include "transport/tranp.h"

namespace vorel {

namespace {



void write_column() {
  if (!page_rows_wanted()) {
    sonic_velocities();  // no report and no plot rows: only the values the rows would show
    return;
  }
  if (miscl.hp) {
    report("(////9X,                                                        "
           "'THERMODYNAMIC EQUILIBRIUM COMBUSTION PROPERTIES AT ASSIGNED'     )");
  } else {
    report("(////15X,'THERMODYNAMIC EQUILIBRIUM PROPERTIES AT ASSIGNED'        )");
  }
  if (miscl.hp) {
    report(miscl.vol ? "(/36X,' VOLUME'/)" : "(/34X,' PRESSURES'/)");
  } else if (miscl.tp) {
    report(miscl.vol ? "(/28X,'TEMPERATURE AND VOLUME'/)" : "(/27X,'TEMPERATURE AND PRESSURE'/)");
  } else if (miscl.sp) {
    report(miscl.vol ? "(/30X,'ENTROPY AND VOLUME'/)" : "(/29X,'ENTROPY AND PRESSURE'/)");
  }
  out1();
  report("(/' THERMODYNAMIC PROPERTIES'/)");
  out2();
  if (miscl.trnspt) out4();
  out3();
}

}  // namespace

void thermp() {
  miscl.eql = 1;
  const int nof = clamped(indx.nof, max_ratios);
  const int np = clamped(indx.np, max_pressures);
  const int nt = clamped(indx.nt, max_temperatures);

  for (int iof = 1; iof <= nof; ++iof) {
    miscr.oxfl = inpt.oxf(iof);
    newof();
    for (int ip = 1; ip <= np; ++ip) {
      indx.ip = ip;
      miscr.pp = inpt.p(ip);
      for (int it = 1; it <= nt; ++it) {
        indx.it = it;
        miscr.tt = inpt.t(it);
        miscr.vv = inpt.v(ip);
        // Every point but the case's first starts from an earlier point's composition.
        assigned_point(!(iof == 1 && ip == 1 && it == 1));
        // The first point of a column failed: nothing is left to write.
        if (indx.npt <= 0) return;
        if (indx.npt > max_points) indx.npt = max_points;
        if (miscl.trnspt && miscr.tt != 0.0) tranp();

        misci.isv = 0;
        bool complete = ip == np && (it == nt || miscr.tt == 0.0);
        if (!complete) {
          misci.isv = indx.npt;
          complete = indx.npt == max_points;
        }
        if (complete) {
          write_column();
          indx.iplt = indx.iplt + indx.npt < max_plot_rows ? indx.iplt + indx.npt : max_plot_rows;
          if (misci.isv == 0 && iof == nof) return;
          report("(////)");
          indx.npt = 1;
        } else {
          indx.npt += 1;
        }

        // The next point of an assigned enthalpy, entropy or energy starts from this
        // point's temperature.
        if (!miscl.tp && miscr.tt != 0.0) inpt.t(1) = miscr.tt;

        if (nt == 1) {
          if (np == 1) continue;  // one point per ratio: the next ratio starts afresh
          if (ip == 1) misci.isv = -misci.isv;
        } else if (ip == 1 && it == 1) {
          // The first point is the reference to which each further pressure returns.
          misci.isv = miscr.tt != 0.0 ? -misci.isv : 0;
        } else if (it == nt || miscr.tt == 0.0) {
          misci.isv = 0;
        }
        seten();
      }
    }
  }
}

}  // namespace vorel
