/*
 * Adds weighted pair counts from a list of atoms to flat tables, one over atom types and distance
 * bins, one over block types and orientation bins. Both counters take nearby candidates from a
 * grid and then test each pair themselves. They add to the caller's vectors, which must be sized
 * beforehand and may gather several lists.
 */
#include "training/training_counts.hpp"

#include <cmath>

#include "distance/atom_types.hpp"
#include "distance/distance_state.hpp"
#include "distance/neighbour_grid.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

// The loops follow this object's sizes, so the tables in other must be at least as long.
void TrainingCounts::add(const TrainingCounts& other) {
  for (std::size_t i = 0; i < basic.size(); ++i) basic[i] += other.basic[i];
  for (std::size_t i = 0; i < extended.size(); ++i) extended[i] += other.extended[i];
  for (std::size_t i = 0; i < orientation.size(); ++i) orientation[i] += other.orientation[i];
}

void countAtomPairs(const AtomList& atoms, const BinWeights& weights, std::vector<std::int64_t>& counts) {
  DistanceState cut;
  cut.BIN = static_cast<std::int32_t>(kDistanceBins);
  // Just short of the last bin's upper edge: 30 bins, for example, would give 14.999 rather than
  // 15.
  cut.CUT = cut.BIN * 0.5 - 0.001;
  std::vector<double> x, y, z;
  std::vector<std::int32_t> type, resid;
  for (const PDBAtom& atom : atoms) {
    const std::int32_t t = atomtype(atom.resname, atom.atomname);
    // Types index a 160 by 160 table, so a type above 159 has no row.
    if (t > 159) continue;
    x.push_back(atom.x), y.push_back(atom.y), z.push_back(atom.z);
    type.push_back(t), resid.push_back(atom.resid);
  }
  const NeighbourGrid grid(x.data(), y.data(), z.data(), x.size(), cut.CUT);
  std::vector<std::uint32_t> partners;
  for (std::size_t p = 0; p < x.size(); ++p) {
    grid.candidatesAfter(p, partners, NeighbourGrid::Order::Any);
    for (const std::uint32_t q : partners) {
      if (resid[p] == resid[q]) continue;
      const double d = std::sqrt((x[p] - x[q]) * (x[p] - x[q]) + (y[p] - y[q]) * (y[p] - y[q]) +
                                 (z[p] - z[q]) * (z[p] - z[q]));
      // The grid yields only candidates, so the exact distance decides. The negated test also
      // drops a NaN distance.
      if (!(d <= cut.CUT)) continue;
      const auto bin = static_cast<std::size_t>(d / DELTA);
      const auto ti = static_cast<std::size_t>(type[p]), tj = static_cast<std::size_t>(type[q]);
      counts[(ti * 160 + tj) * kDistanceBins + bin] += weights[bin];
      // Types 2 and 5 fill rows 2 * 160 + 5 = 325 and 5 * 160 + 2 = 802, so the pair is found
      // under either order. Equal types share one row, where a second add would count the pair
      // twice.
      if (ti != tj) counts[(tj * 160 + ti) * kDistanceBins + bin] += weights[bin];
    }
  }
}

void countBlockPairs(const AtomList& atoms, std::int64_t weight, std::vector<std::int64_t>& counts) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  std::vector<double> x, y, z;
  for (const ResidueBlock& block : blocks)
    x.push_back(block.atom[0]->x), y.push_back(block.atom[0]->y), z.push_back(block.atom[0]->z);
  // Blocks pair only up to 10 A apart.
  const NeighbourGrid grid(x.data(), y.data(), z.data(), blocks.size(), 10.0);
  std::vector<std::uint32_t> partners;
  for (std::size_t a = 0; a < blocks.size(); ++a) {
    grid.candidates(a, partners, NeighbourGrid::Order::Any);
    for (const std::uint32_t b : partners) {
      const std::int32_t bin = BlockPairBin(blocks[a], blocks[b]);
      if (bin == kNoBin) continue;
      const auto first = static_cast<std::size_t>(blocks[a].type),
                 second = static_cast<std::size_t>(blocks[b].type);
      // Only this order is written, with no mirrored add as for atoms. Types 3 and 7 with bin 10
      // land at (3 * 20 + 7) * 2704 + 10 = 181178.
      counts[(first * 20 + second) * 2704 + static_cast<std::size_t>(bin)] += weight;
    }
  }
}

}  // namespace qv
