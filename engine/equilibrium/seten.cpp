// Composition estimates: the starting composition of point indx.npt from an earlier
// converged point. misci.isv > 0 copies point isv; isv < 0 saves point -isv as the
// reference (and copies it); isv = 0 restores the reference.
#include "equilibrium/seten.h"

#include <cmath>

#include "state/blocks.h"
#include "state/workspace.h"

namespace vorel {

namespace {


// The reference beside comp.sln, comp.ensave and comp.enlsav: the active element count
// and the temperature of the saved point.
EstimateReference& reference = workspace.estimate;

bool is_point(int k) { return k >= 1 && k <= max_points; }

void add_to_condensed_list(int j) {
  if (indx.npr >= max_in_solution) return;
  indx.npr += 1;
  indx.jcond(indx.npr) = j;
}

void copy_point(int from, int npt, int ngc) {
  for (int j = 1; j <= ngc; ++j) comp.en(j, npt) = comp.en(j, from);
}

void save_reference(int m, int npt, int ng, int ngp1, int ngc) {
  misci.isv = m;
  reference.lsave = misci.lsave;
  reference.t = prtout.ttt(m);
  comp.ensave = comp.enn;
  comp.enlsav = comp.ennl;
  for (int j = 1; j <= ng; ++j) comp.sln(j) = comp.enln(j);
  for (int j = 1; j <= ng; ++j) comp.en(j, npt) = comp.en(j, m);

  indx.npr = 0;
  for (int j = ngp1; j <= ngc; ++j) {
    comp.sln(j) = comp.en(j, m);
    comp.en(j, npt) = comp.sln(j);
    if (j == misci.jliq) {
      // A solid and its liquid held at the melting point: the next point starts from
      // the solid alone, a little below the melting temperature.
      const int jsol = misci.jsol;
      if (jsol >= 1 && jsol <= max_species) comp.en(jsol, npt) = comp.en(jsol, m) + comp.en(j, m);
      comp.en(j, npt) = 0.0;
      misci.jsol = 0;
      misci.jliq = 0;
      reference.t -= 5.0;
      miscr.tt = reference.t;
      comp.sln(j) = 0.0;
    }
    if (comp.en(j, npt) > 0.0) add_to_condensed_list(j);
  }
}

void restore_reference(int npt, int ng, int ngp1, int ngc) {
  misci.jsol = 0;
  misci.jliq = 0;
  comp.enn = comp.ensave;
  comp.ennl = comp.enlsav;
  misci.lsave = reference.lsave;
  indx.npr = 0;
  for (int j = ngp1; j <= ngc; ++j) {
    comp.en(j, npt) = comp.sln(j);
    if (comp.en(j, npt) > 0.0) add_to_condensed_list(j);
  }
  // A gas whose saved amount was below e^-18.5 of the total restarts absent; its ln
  // moles are kept so that the iteration may bring it back.
  for (int j = 1; j <= ng; ++j) {
    comp.enln(j) = comp.sln(j);
    comp.en(j, npt) = 0.0;
    if (comp.sln(j) != 0.0 && comp.sln(j) - comp.enlsav + 18.5 > 0.0) comp.en(j, npt) = std::exp(comp.sln(j));
  }
  if (!miscl.tp) miscr.tt = reference.t;
  comp.sumn = comp.ensave;
}


}  // namespace

void seten() {
  const int npt = indx.npt;
  if (!is_point(npt)) return;
  const int ngc = clamped(indx.ngc, 0, max_species);
  const int ng = clamped(indx.ng, 0, ngc);
  const int ngp1 = clamped(indx.ngp1, 1, max_species + 1);

  if (misci.isv > 0) {
    if (is_point(misci.isv)) copy_point(misci.isv, npt, ngc);
  } else if (misci.isv < 0) {
    if (misci.isv >= -max_points) save_reference(-misci.isv, npt, ng, ngp1, ngc);
  } else {
    restore_reference(npt, ng, ngp1, ngc);
  }
}

}  // namespace vorel
