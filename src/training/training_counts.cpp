/*
 * Adds weighted counts into flat integer tables. The walks supply each pair with its bin, and the
 * callbacks turn types and bin into a cell and add the weight there; add() merges whole tables
 * cell by cell.
 */
#include "training/training_counts.hpp"

#include "distance/atom_pair_walk.hpp"
#include "orientation/block_pair_walk.hpp"

namespace qv {

void TrainingCounts::add(const TrainingCounts& other) {
  for (std::size_t i = 0; i < basic.size(); ++i) basic[i] += other.basic[i];
  for (std::size_t i = 0; i < extended.size(); ++i) extended[i] += other.extended[i];
  for (std::size_t i = 0; i < orientation.size(); ++i) orientation[i] += other.orientation[i];
}

void countAtomPairs(const AtomList& atoms, const BinWeights& weights, std::vector<std::int64_t>& counts) {
  walkAtomPairs(atoms, kDistanceCut,
                [&](std::size_t, std::size_t, std::size_t ti, std::size_t tj, std::size_t bin) {
                  counts[distanceCell(ti, tj, bin)] += weights[bin];
                  // Types 3 and 5 add to cells (3, 5) and (5, 3). A pair of equal types has just
                  // one cell, and mirroring it would count the pair twice.
                  if (ti != tj) counts[distanceCell(tj, ti, bin)] += weights[bin];
                });
}

void countBlockPairs(const AtomList& atoms, std::int64_t weight, std::vector<std::int64_t>& counts) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  walkBlockPairs(blocks, [&](std::size_t a, std::size_t b, std::size_t bin) {
    counts[orientationCell(static_cast<std::size_t>(blocks[a].type), static_cast<std::size_t>(blocks[b].type),
                           bin)] += weight;
  });
}

}  // namespace qv
