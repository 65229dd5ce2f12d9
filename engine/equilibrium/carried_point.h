#pragma once

namespace vorel {

// The equilibrium of point indx.npt when its estimate was carried from an earlier point
// (by seten, or left by the last point): eqlbrm, and once more from a fresh estimate when
// the point failed. Set the point's state as
// for eqlbrm; the results and the failure exit are those of eqlbrm. Unless it is the final
// attempt at the point, a failure leaves the "CALCULATIONS STOPPED" line unwritten.
void carried_point(bool final_attempt = true);

// The estimate a case starts with, in column k: 0.1 kg-mol/kg spread evenly over the
// gases, no condensed species (the driver seeds every case with it).
void seed_estimate(int k);

}  // namespace vorel
