#include "orientation/orientation_counts.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "distance/count_lines.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"

namespace qv {

namespace {

// The potential divides by each type pair's total, a 32-bit quantity.
void checkTotals(const std::int64_t (&totals)[kBlockTypes][kBlockTypes], const std::string& fileName) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b)
      if (totals[a][b] > std::numeric_limits<std::int32_t>::max())
        throw CountFileError("Unusable count file " + fileName + ": the counts of block types " +
                             std::to_string(a) + " and " + std::to_string(b) + " sum beyond 2147483647");
}

}  // namespace

void readOrientationCounts(OrientationState& state, const std::string& fileName) {
  CountLineReader lines(fileName);
  std::int32_t row[kBlockTypes];
  // Field k of row j of section x is numcount(k, j, x): one row spreads over
  // the table kBlockTypes * kOrientationBins cells apart. Each type pair's
  // total is kept on the way, in 64 bits.
  std::int64_t totals[kBlockTypes][kBlockTypes] = {};
  std::int32_t* const cells = &state.numcount(0, 0, 0);
  constexpr std::size_t kStride = std::size_t{kBlockTypes} * kOrientationBins;
  for (std::size_t x = 0; x < kOrientationBins; ++x) {
    lines.skip();  // first line of the section
    for (std::size_t j = 0; j < kBlockTypes; ++j) {
      lines.readCounts(kBlockTypes, row);
      std::int32_t* cell = cells + j * kOrientationBins + x;
      for (std::size_t k = 0; k < kBlockTypes; ++k, cell += kStride) {
        *cell = row[k];
        totals[k][j] += row[k];
      }
    }
    lines.skip();  // last line of the section
  }
  checkTotals(totals, fileName);
}

}  // namespace qv
