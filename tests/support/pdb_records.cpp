#include "support/pdb_records.hpp"

#include <cstdio>

namespace qv::testing {

std::string atomRecord(const char* record, int serial, const char* atomname, const char* resname, char chain,
                       int resseq, double x, double y, double z, double occupancy, char altloc) {
  char line[128];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%-3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f\n", record, serial,
                atomname, altloc, resname, chain, resseq, x, y, z, occupancy, 20.0);
  return line;
}

}  // namespace qv::testing
