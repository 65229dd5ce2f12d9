// The shock sections of the report. Their rows go through the row layout like every
// property row; the gas rows themselves are out2's (and out3's, out4's).
#include "report/shock_report.h"

#include <string>
#include <vector>

#include "io/report_sink.h"
#include "report/out.h"
#include "report/rows.h"
#include "state/blocks.h"

namespace vorel {

void write_shock_kinds() {
  report("(/'   *** INPUT FOR SHOCK PROBLEMS ***')");
  report("(/' INCDEQ =',L2,'   REFLEQ =',L2,'   INCDFZ =',L2,'    REFLFZ =',L2)",
         {io::Item::logical(shocks.incdeq != 0), io::Item::logical(shocks.refleq != 0),
          io::Item::logical(shocks.incdfz != 0), io::Item::logical(shocks.reflfz != 0)});
}

void write_shock_speeds(const double* u1, const double* mach1, int inputs) {
  std::vector<io::Item> u, m;
  // Index 0 of both arrays is not read: point 1 is at u1[1], so they hold inputs + 1 elements.
  for (int k = 1; k <= inputs; ++k) u.emplace_back(u1[k]), m.emplace_back(mach1[k]);
  // Five values fit a line; from the sixth on, the group with 8X repeats and keeps the columns
  // aligned.
  report("(/1P,' U1 =   ',5E13.6/(8X,5E13.6))", u);
  report("(/1P,' MACH1 =',5E13.6/(8X,5E13.6))", m);
}

void write_initial_gas(bool equilibrium) {
  report("(////25X,'SHOCK WAVE PARAMETERS ASSUMING')");
  if (equilibrium) {
    report("(/16X,' EQUILIBRIUM COMPOSITION FOR INCIDENT SHOCKED CONDITIONS'//)");
  } else {
    report("(/17X,' FROZEN COMPOSITION FOR INCIDENT SHOCKED CONDITI1ONS'//)");
  }
  // out1 runs before out2, which uses values that out1 leaves in report_values.
  out1();
  report("(/' INITIAL GAS (1)')");
  const int npt = clamped(indx.npt, max_points);
  // miscr.x is one scratch row, so it is written out before it is filled again.
  for (int i = 1; i <= npt; ++i) miscr.x(i) = shocks.mach1(i);
  write_row("MACH NUMBER1", 4, miscr.x.data());
  for (int i = 1; i <= npt; ++i) miscr.x(i) = shocks.u1(i);
  write_row("U1, M/SEC", 2, miscr.x.data());
  out2();
}

namespace {

// The fractions of the reactants' composition, which out3's table does not know.
void write_reactant_fractions(int npt) {
  report("(/1X,A4,' FRACTIONS'/)", {miscl.massf ? "MASS" : "MOLE"});
  const int nreac = clamped(reactn.nreac, max_reactants);
  for (int n = 1; n <= nreac; ++n) {
    const int j = clamped(reactn.jray(n), 1, max_species);
    // A reactant taken from the library has no product name: its own name is shown.
    Text<16> name;
    name = j <= indx.ngc ? cdata.prod(j).view() : cdata.rname(n).view();
    std::vector<io::Item> items{name.view()};
    // Mass fractions scale by the reactant's own rmw(n), mole fractions by wm(i), which is taken
    // point by point.
    for (int i = 1; i <= npt; ++i) items.emplace_back(comp.en(j, i) * (miscl.massf ? reactn.rmw(n) : prtout.wm(i)));
    report("(' ',A16,F8.5,12F9.5)", items);
  }
}

}  // namespace

void write_shocked_gas(const ShockJump (&jump)[max_points + 1], bool incident, ShockComposition composition) {
  const bool eq = composition == ShockComposition::equilibrium;
  if (incident) {
    report(eq ? "(/' SHOCKED GAS (2)--INCIDENT--EQUILIBRIUM')" : "(/' SHOCKED GAS (2)--INCIDENT--FROZEN')");
  } else {
    report(eq ? "(/' SHOCKED GAS (5)--REFLECTED--EQUILIBRIUM')" : "(/' SHOCKED GAS (5)--REFLECTED--FROZEN')");
  }
  // b is the gas behind the shock and a the one ahead: incident rows read P2/P1, reflected rows
  // P5/P2.
  const char* b = incident ? "2" : "5";
  const char* a = incident ? "1" : "2";
  // jump has max_points + 1 elements with index 0 unused, so the clamped npt stays inside it.
  const int npt = clamped(indx.npt, max_points);
  // Copies one member of every point's jump into miscr.x, replacing the row before it, so each
  // fill needs its write_row before the next. Each of those calls sets its own decimals, so what
  // out2 or out4 leaves in those pieces of cdata.fmt does not matter.
  auto fill = [&](double ShockJump::*member) {
    for (int i = 1; i <= npt; ++i) miscr.x(i) = jump[i].*member;
  };
  fill(&ShockJump::ub);
  write_row(std::string("U") + b + ", M/SEC", 2, miscr.x.data());
  out2();
  if (miscl.trnspt) out4();
  report("()");
  fill(&ShockJump::p);
  write_row(std::string("P") + b + "/P" + a, 3, miscr.x.data());
  fill(&ShockJump::t);
  write_row(std::string("T") + b + "/T" + a, 3, miscr.x.data());
  fill(&ShockJump::m);
  write_row(std::string("M") + b + "/M" + a, 4, miscr.x.data());
  fill(&ShockJump::rho);
  write_row(std::string("RHO") + b + "/RHO" + a, 4, miscr.x.data());
  fill(&ShockJump::v);
  write_row(incident ? "V2, M/SEC" : "U5+V2,M/SEC", 2, miscr.x.data());

  if (eq) {
    out3();
  } else if (composition == ShockComposition::frozen_gas2) {
    // Frozen at gas 2's equilibrium composition: that composition's table.
    miscl.eql = 1;
    out3();
    // eql is set to 0, not put back to an earlier value: the frozen pass goes on with it cleared.
    miscl.eql = 0;
  } else {
    write_reactant_fractions(npt);
  }
}

}  // namespace vorel
