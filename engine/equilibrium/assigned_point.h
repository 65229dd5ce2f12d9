#pragma once

namespace vorel {

// The equilibrium of point indx.npt of an assigned-state problem: eqlbrm, or carried_point
// when its estimate comes from an earlier point or holds inserted condensed species. An
// assigned enthalpy or entropy with condensed species that fails from its estimate is
// tried once more from the equilibrium at an assigned temperature near its own, found by
// a scan and a bisection on temperature. The results and the failure exit are those of
// eqlbrm.
void assigned_point(bool carried);

}  // namespace vorel
