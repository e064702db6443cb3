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
void checkTotals(const OrientationState& state, const std::string& fileName) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b) {
      std::int64_t total = 0;
      const std::int32_t* counts = state.numcount.row(a, b);
      for (std::size_t x = 0; x < kOrientationBins; ++x) total += counts[x];
      if (total > std::numeric_limits<std::int32_t>::max())
        throw CountFileError("Unusable count file " + fileName + ": the counts of block types " +
                             std::to_string(a) + " and " + std::to_string(b) + " sum beyond 2147483647");
    }
}

}  // namespace

void readOrientationCounts(OrientationState& state, const std::string& fileName) {
  CountLineReader lines(fileName);
  std::int32_t row[kBlockTypes];
  for (std::size_t x = 0; x < kOrientationBins; ++x) {
    lines.skip();  // first line of the section
    for (std::size_t j = 0; j < kBlockTypes; ++j) {
      lines.readCounts(kBlockTypes, row);
      for (std::size_t k = 0; k < kBlockTypes; ++k) state.numcount(k, j, x) = row[k];
    }
    lines.skip();  // last line of the section
  }
  checkTotals(state, fileName);
}

}  // namespace qv
