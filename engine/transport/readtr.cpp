// Transport species of a case: the pure-species and binary entries of "trans.lib" chosen
// for the case's products. The driver calls readtr() after species selection when
// miscl.trnspt is set; the mixture properties of each point (tranp) and their report rows
// (report/out4) follow it here.
//
// Until the transport properties are built, a case that asks for them says so.
#include "transport/readtr.h"

#include "io/report_sink.h"

namespace vorel {

void readtr() { report("(/' TRANSPORT PROPERTIES ARE NOT YET AVAILABLE: THEY ARE LEFT OUT (READTR)')"); }

}  // namespace vorel
