// Routines of the case loop whose full implementations have not landed yet. Each one
// leaves this file when its own source file arrives.
#include "problems/deton.h"
#include "problems/rocket.h"
#include "problems/shck.h"
#include "problems/thermp.h"
#include "run/infree.h"
#include "run/input.h"
#include "species/search.h"
#include "state/blocks.h"
#include "transport/readtr.h"

namespace vorel {

// Until the datasets are interpreted, a case is read (and echoed) up to its end dataset
// and not run.
void input(Flag& readok, Flag& caseok, InsertList& ensert) {
  static DatasetTexts cin;
  static DatasetKinds lcin;
  static DatasetValues dpin;
  Int ncin = 0;
  indx.nonly = indx.nomit = indx.nsert = 0;
  caseok = 0;
  while (readok) {
    infree(readok, cin, ncin, lcin, dpin);
    if (readok && cin(1).view().substr(0, 3) == "end") return;
  }
}

void search() {}
void readtr() {}
void rocket() {}
void thermp() {}
void deton() {}
void shck() {}

}  // namespace vorel
