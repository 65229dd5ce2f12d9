// Writes efmt rows to a report file, so that their text can be checked: efmt writes only
// to an open report, which the module opens only during a run.
//
//   efmt_driver CASES OUT
//
// Each line of CASES is "fone|label|npt|v1 v2 ...": one efmt row with those values.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "report/number_formats.h"
#include "state/workspace.h"
#include "state/blocks.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::ifstream cases(argv[1]);
  if (!vorel::files.out.open_write(argv[2])) return 3;
  vorel::kio_comm.makeio = 1;
  std::string line;
  while (std::getline(cases, line)) {
    std::stringstream fields(line);
    std::string fone, label, npt, values;
    std::getline(fields, fone, '|');
    std::getline(fields, label, '|');
    std::getline(fields, npt, '|');
    std::getline(fields, values);
    vorel::Text<4> f;
    f = fone;
    vorel::Text<15> aa;
    aa = label;
    vorel::Real vx[50] = {};
    std::stringstream v(values);
    for (int k = 0; k < 50 && v >> vx[k]; ++k) {
    }
    vorel::indx.npt = std::atoi(npt.c_str());
    vorel::efmt(f, aa, vx);
  }
  vorel::files.out.close();
  return 0;
}
