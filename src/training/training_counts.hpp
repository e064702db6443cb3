// Pair and block counts gathered from training structures by the scorers'
// own rules, before they become count files. Counts are weighted integers in
// 64 bits, so adding structures in any order, on any number of threads,
// gives the same table.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "distance/distance_state.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

inline constexpr std::size_t kBlockTypeCount = static_cast<std::size_t>(kBlockTypes);
inline constexpr std::size_t kOrientationBinCount = static_cast<std::size_t>(kOrientationBins);
inline constexpr std::size_t kDistanceCells = kTypeSlots * kTypeSlots * kDistanceBins;
inline constexpr std::size_t kOrientationCells = kBlockTypeCount * kBlockTypeCount * kOrientationBinCount;

// Distance counts of atom types k and j in distance bin b.
constexpr std::size_t distanceCell(std::size_t k, std::size_t j, std::size_t b) {
  return (k * kTypeSlots + j) * kDistanceBins + b;
}
// Orientation counts of ordered block pairs, first type a, second b, bin x.
constexpr std::size_t orientationCell(std::size_t a, std::size_t b, std::size_t x) {
  return (a * kBlockTypeCount + b) * kOrientationBinCount + x;
}

struct TrainingCounts {
  std::vector<std::int64_t> basic = std::vector<std::int64_t>(kDistanceCells, 0);     // for data.dat
  std::vector<std::int64_t> extended = std::vector<std::int64_t>(kDistanceCells, 0);  // for qv.dat
  std::vector<std::int64_t> orientation = std::vector<std::int64_t>(kOrientationCells, 0);

  void add(const TrainingCounts& other);
};

// Weight added to a pair in each distance bin.
using BinWeights = std::array<std::int64_t, kDistanceBins>;

// For every pair of typed atoms of different residues (resid) no farther
// apart than the scorers' cut-off, adds weights[bin] to entry (ti, tj, bin)
// and, for ti != tj, to (tj, ti, bin): the table is symmetric, and an entry
// counts the pairs of its two types. Distances and bins are computed as the
// pair sum computes them.
void countAtomPairs(const AtomList& atoms, const BinWeights& weights, std::vector<std::int64_t>& counts);

// For every ordered pair of blocks (A, B) that has an orientation bin x, adds
// `weight` to entry (type A, type B, x), as the orientation sum visits them.
void countBlockPairs(const AtomList& atoms, std::int64_t weight, std::vector<std::int64_t>& counts);

}  // namespace qv
