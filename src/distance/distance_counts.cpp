#include "distance/distance_counts.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/count_lines.hpp"
#include "distance/atom_types.hpp"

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
          throw TableError("Unusable count file " + fileName + ": atom types " + describeType(i) + " and " +
                           describeType(j) + " have counts but none in the last distance bin");
    }
}

}  // namespace

void readDistanceCounts(DistanceState& state, const std::string& fileName) {
  CountLineReader lines(fileName);
  readDistanceCounts(state, lines);
}

void readDistanceCounts(DistanceState& state, CountLineReader& lines) {
  // Field k of data line j of block b is countptr(k, j, b). Written as read,
  // one line would spread over the whole table, a cell in every page, and
  // every block would sweep the whole table through the cache again; so a
  // batch of blocks is read whole and then stored, a batch's bins of a cell
  // together.
  const std::size_t bins = static_cast<std::size_t>(state.BIN);
  constexpr std::size_t kBlock = std::size_t{kAtomTypes} * kAtomTypes;
  constexpr std::size_t kBatch = 8;  // blocks: 800 kB, within a core's cache
  // [block][line j][field k]; every cell is read into before it is used, so
  // it is not cleared first (which would be one more pass over fresh memory).
  const std::unique_ptr<std::int32_t[]> batch(new std::int32_t[kBatch * kBlock]);
  for (std::size_t b0 = 0; b0 < bins; b0 += kBatch) {
    const std::size_t count = std::min(kBatch, bins - b0);
    for (std::size_t b = 0; b < count; ++b) {
      lines.skip();  // first line of the block
      for (std::size_t j = 0; j < kAtomTypes; ++j)
        lines.readCounts(kAtomTypes, batch.get() + b * kBlock + j * kAtomTypes);
      lines.skip();  // last line of the block
    }
    // Sixteen fields of a line (a cache line) of every block of the batch
    // stay in the nearest cache while they go out, each to the batch's bins
    // of its own cell, sixteen rows of the table filled side by side.
    constexpr std::size_t kTile = 16;
    for (std::size_t k0 = 1; k0 <= kAtomTypes; k0 += kTile)
      for (std::size_t j = 0; j < kAtomTypes; ++j)
        for (std::size_t k = k0; k < k0 + kTile && k <= kAtomTypes; ++k) {
          std::int32_t* cell = &state.countptr(k, j + 1, b0);
          const std::int32_t* read = batch.get() + j * kAtomTypes + (k - 1);
          for (std::size_t b = 0; b < count; ++b) cell[b] = read[b * kBlock];
        }
  }
  checkLastBin(state, lines.fileName());
}

}  // namespace qv
