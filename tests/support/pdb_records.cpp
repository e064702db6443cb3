#include "support/pdb_records.hpp"

#include <cstdio>
#include <cstring>

namespace qv::testing {

std::string atomRecord(const char* record, int serial, const char* atomname, const char* resname, char chain,
                       int resseq, double x, double y, double z, double occupancy, char altloc) {
  char line[128];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f\n", record, serial,
                atomname, altloc, resname, chain, resseq, x, y, z, occupancy, 20.0);
  return line;
}

qv::PDBAtom makeAtom(const char* resname, const char* atomname, std::int32_t resid, double x, double y,
                     double z) {
  qv::PDBAtom a;
  std::strncpy(a.resname, resname, 7);
  std::strncpy(a.atomname, atomname, 7);
  a.resid = resid;
  a.x = x;
  a.y = y;
  a.z = z;
  return a;
}

}  // namespace qv::testing
