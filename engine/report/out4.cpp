// Transport rows of the property report: viscosity, heat capacity, conductivity and
// Prandtl number, frozen and reacting, of each point of the page (trpts). Written after
// out3 for every page when transport properties are wanted.
//
// Until the transport properties are built, there is nothing to write.
#include "report/out.h"

namespace vorel {

void out4() {}

}  // namespace vorel
