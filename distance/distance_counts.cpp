#include "distance/distance_counts.hpp"

#include <string>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/count_lines.hpp"

namespace qv {

namespace {

// "13 (ASP CA)": a type number with the first residue and atom that carry it.
std::string describeType(int type) {
  for (int i = 0; i < kResidueNames; ++i)
    for (int j = 0; j < kAtomNames; ++j)
      if (Tab5[i][j] == type) {
        std::string residue(sTab3[i], 3), atom(sTab4[j]);
        atom.erase(atom.find_last_not_of(' ') + 1);
        return std::to_string(type) + " (" + residue + " " + atom + ")";
      }
  return std::to_string(type);
}

// A type pair with counts in some bin must have counts in the last bin, which
// every other bin is measured against.
void checkLastBin(const DistanceState& state, const std::string& fileName) {
  const std::size_t last = static_cast<std::size_t>(state.BIN) - 1;
  for (int i = 1; i <= kAtomTypes; ++i)
    for (int j = i; j <= kAtomTypes; ++j) {
      std::int64_t L = std::int64_t{state.countptr(j, i, last)} + state.countptr(i, j, last);
      if (L != 0) continue;
      for (std::size_t b = 0; b < last; ++b)
        if (state.countptr(j, i, b) != 0 || state.countptr(i, j, b) != 0)
          throw CountFileError("Unusable count file " + fileName + ": atom types " + describeType(i) +
                               " and " + describeType(j) + " have counts but none in the last distance bin");
    }
}

}  // namespace

void readDistanceCounts(DistanceState& state, const std::string& fileName) {
  CountLineReader lines(fileName);
  // Field k of data line j of block b is countptr(k, j, b). Written as read,
  // one line would spread over the whole table, a cell in every page; so a
  // block is read whole and then stored column by column, walking the table
  // in order.
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  std::vector<std::int32_t> block(std::size_t{kAtomTypes} * kAtomTypes);
  for (std::size_t b = 0; b < bins; ++b) {
    lines.skip();  // first line of the block
    for (std::size_t j = 0; j < kAtomTypes; ++j) lines.readCounts(kAtomTypes, block.data() + j * kAtomTypes);
    lines.skip();  // last line of the block
    for (std::size_t k = 1; k <= kAtomTypes; ++k) {
      std::int32_t* cell = &state.countptr(k, 1, b);
      for (std::size_t j = 0; j < kAtomTypes; ++j, cell += bins) *cell = block[j * kAtomTypes + (k - 1)];
    }
  }
  checkLastBin(state, fileName);
}

}  // namespace qv
