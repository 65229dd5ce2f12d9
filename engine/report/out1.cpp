// The case header of the property report: case name, reactants, reactant density and
// the mixture ratios. Keeps the percent fuel and phi for the property rows.
#include <cmath>

#include "io/report_sink.h"
#include "report/out.h"
#include "report/working_values.h"
#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

void out1() {
  report("(' CASE = ',A15)", {cdata.case_bn.view()});

  if (miscl.moles) {
    report("(/13X,'REACTANT',20X,A11,'      ENERGY',6X,'TEMP')", {"   MOLES   "});
    report("(57X,A9,6X,'K')", {miscl.siunit ? "KJ/KG-MOL" : " CAL/MOL "});
  } else {
    report("(/13X,'REACTANT',20X,A11,'      ENERGY',6X,'TEMP')", {"WT FRACTION"});
    if (miscl.siunit)
      report("(42X,'(SEE NOTE)     KJ/KG-MOL      K  ')");
    else
      report("(42X,'(SEE NOTE)      CAL/MOL       K  ')");
  }
  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int n = 1; n <= nreac; ++n)
    report("(1X,A8,4X,A15,11X,F12.7,F14.3,F11.3)", {cdata.fox(n).view(), cdata.rname(n).view(), reactn.pecwt(n),
                                                    reactn.enth(n) * miscr.r, reactn.rtemp(n)});

  // Equivalence ratio from the valences of the two sides.
  report_values.phi = 0.0;
  const Real d = (inpt.vmin(1) + inpt.vpls(1)) * miscr.oxfl;
  if (std::fabs(d) >= 0.001) report_values.phi = -(inpt.vmin(2) + inpt.vpls(2)) / d;
  report_values.fuel_percent = cdata.fox(1) == "NAME" ? 0.0 : 100.0 / (1.0 + miscr.oxfl);

  const Real rh1 = inpt.rh(1), rh2 = inpt.rh(2);
  if (rh1 != 0.0 || rh2 != 0.0) {
    Real density = rh1 != 0.0 ? rh1 : rh2;
    if (rh1 != 0.0 && rh2 != 0.0) density = (miscr.oxfl + 1.0) * rh1 * rh2 / (rh1 + miscr.oxfl * rh2);
    if (miscl.siunit)
      report("(/' REACTANT DENSITY=',F8.2,' KG/CU M')", {density * 1000.0});
    else
      report("(/' REACTANT DENSITY=',F8.4,' G/CC')", {density});
  }

  report("(/' O/F=',F11.5,2X,'%FUEL=',F10.6,2X,'R,EQ.RATIO=',F9.6,2X,'PHI,EQ.RATIO=',F9.6)",
         {miscr.oxfl, report_values.fuel_percent, miscr.eqrat, report_values.phi});
}

}  // namespace vorel
