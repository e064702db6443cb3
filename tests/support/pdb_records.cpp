#include "support/pdb_records.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace qv::testing {

// The name is left-aligned in its four columns, so a caller passes the leading space itself, as in
// " CA".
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

std::string leucineHelix(double shift, int residues) {
  std::string text;
  int serial = 1;
  const char* names[] = {" N", " CA", " C", " O", " CB", " CG", " CD1", " CD2"};
  const double offsets[][3] = {{0, 0, 0},        {1.4, 0.3, 0},    {2.1, 1.5, 0.2},  {3.2, 1.6, 0.9},
                               {2.0, -1.1, 0.8}, {3.4, -1.3, 1.2}, {3.9, -2.6, 0.7}, {4.2, -0.5, 2.3}};
  for (int r = 0; r < residues; ++r) {
    // Each residue turns 1.745 radians, about 100 degrees, and rises 1.5: residue index 2 sits at
    // angle 3.49 and height 3.0, and its eight atoms are fixed offsets from that point.
    const double angle = 1.745 * r, radius = 2.3 + shift;
    for (int a = 0; a < 8; ++a)
      text +=
          atomRecord("ATOM", serial++, names[a], "LEU", 'A', r + 1, radius * std::cos(angle) + offsets[a][0],
                     radius * std::sin(angle) + offsets[a][1], 1.5 * r + offsets[a][2]);
  }
  return text + "END\n";
}

std::string withBFactors(const std::string& text, const std::function<double(int, bool)>& bfactor) {
  std::istringstream lines(text);
  std::string out, line;
  while (std::getline(lines, line)) {
    if (line.rfind("ATOM", 0) == 0) {
      char field[16];
      std::snprintf(field, sizeof field, "%6.2f",
                    bfactor(std::stoi(line.substr(22, 4)) - 1, line.substr(12, 4) == " CA "));
      line.replace(60, 6, field);
    }
    out += line + '\n';
  }
  return out;
}

}  // namespace qv::testing
