#pragma once

namespace vorel {

// The equilibrium of point indx.npt when its estimate was carried from an earlier point
// (by seten, or left by the last point): eqlbrm, and once more from a fresh estimate when
// the carried one held condensed species and the point failed. Set the point's state as
// for eqlbrm; the results and the failure exit are those of eqlbrm.
void carried_point();

}  // namespace vorel
