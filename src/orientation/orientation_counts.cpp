#include "orientation/orientation_counts.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/count_lines.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"

namespace qv {

namespace {

// The potential divides by each type pair's total, a 32-bit quantity.
void checkTotals(const std::int64_t (&totals)[kBlockTypes][kBlockTypes], const std::string& fileName) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b)
      if (totals[a][b] > std::numeric_limits<std::int32_t>::max())
        throw TableError("Unusable count file " + fileName + ": the counts of block types " +
                         std::to_string(a) + " and " + std::to_string(b) + " sum beyond 2147483647");
}

}  // namespace

void readOrientationCounts(OrientationState& state, const std::string& fileName) {
  CountLineReader lines(fileName);
  readOrientationCounts(state, lines);
}

void readOrientationCounts(OrientationState& state, CountLineReader& lines) {
  // Field k of row j of section x is numcount(k, j, x). Written as read, one
  // section would put a cell in each of 400 places far apart; so sections are
  // read a batch at a time, and each type pair's cells of the batch then
  // stored together. Each type pair's total is kept on the way, in 64 bits.
  constexpr std::size_t kPairs = std::size_t{kBlockTypes} * kBlockTypes;
  constexpr std::size_t kBatch = 52;  // sections; 2704 = 52 * 52
  static_assert(kOrientationBins % kBatch == 0);
  std::vector<std::int32_t> batch(kBatch * kPairs);  // [section][row j][field k]
  std::int64_t totals[kBlockTypes][kBlockTypes] = {};
  for (std::size_t x0 = 0; x0 < kOrientationBins; x0 += kBatch) {
    for (std::size_t x = 0; x < kBatch; ++x) {
      lines.skip();  // first line of the section
      for (std::size_t j = 0; j < kBlockTypes; ++j)
        lines.readCounts(kBlockTypes, batch.data() + x * kPairs + j * kBlockTypes);
      lines.skip();  // last line of the section
    }
    // Row j of every section of the batch stays in the nearest cache while
    // its fields go out.
    for (std::size_t j = 0; j < kBlockTypes; ++j)
      for (std::size_t k = 0; k < kBlockTypes; ++k) {
        std::int32_t* cell = &state.numcount(k, j, x0);
        std::int64_t total = 0;
        for (std::size_t x = 0; x < kBatch; ++x) {
          cell[x] = batch[x * kPairs + j * kBlockTypes + k];
          total += cell[x];
        }
        totals[k][j] += total;
      }
  }
  checkTotals(totals, lines.fileName());
}

}  // namespace qv
