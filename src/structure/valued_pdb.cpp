#include "structure/valued_pdb.hpp"

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

// A B-factor in the six columns of a PDB record, with as many decimals as
// fit: energies per residue run into the hundreds, which two decimals would
// push past the columns (readers take the number the columns hold).
std::string pdbValueField(double value) {
  value = std::clamp(value, kLowestPdbValue, kHighestPdbValue);
  char field[32];
  for (const int decimals : {2, 1, 0})
    if (std::snprintf(field, sizeof field, "%6.*f", decimals, value) == 6) break;
  return field;
}

}  // namespace

std::string valuedPdbText(const std::vector<CoordinateRecord>& records,
                          const std::vector<ResiduePiece>& pieces, const std::vector<double>& values) {
  std::string text;
  std::size_t piece = 0, atomsLeft = pieces.empty() ? 0 : pieces[0].atoms;
  for (const CoordinateRecord& record : records) {
    if (!record.atom) {
      text.append(record.line) += '\n';
      continue;
    }
    if (atomsLeft == 0) atomsLeft = pieces[++piece].atoms;
    --atomsLeft;
    std::string line(record.line);
    if (line.size() < 66) line.resize(66, ' ');
    line.replace(60, 6, pdbValueField(values[piece]));
    text.append(line) += '\n';
  }
  return text + "END\n";
}

}  // namespace qv
