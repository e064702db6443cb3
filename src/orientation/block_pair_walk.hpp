// The block pairs the orientation sum scores, found through a cell list, in
// no set order: what counting pairs for tables needs. The sum shares
// energies out over residues in its own walk (block_pair_sum.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "distance/neighbour_grid.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

// Calls visit(a, b, bin) once for every ordered pair of blocks (indices into
// `blocks`) that has an orientation bin. Pairs come in no particular order.
template <class Visit>
void walkBlockPairs(const std::vector<ResidueBlock>& blocks, Visit&& visit) {
  std::vector<double> x, y, z;
  for (const ResidueBlock& block : blocks)
    x.push_back(block.atom[0]->x), y.push_back(block.atom[0]->y), z.push_back(block.atom[0]->z);
  // Blocks pair only up to 10 A apart; BlockPairBin makes the exact test.
  const NeighbourGrid grid(x.data(), y.data(), z.data(), blocks.size(), 10.0);
  std::vector<std::uint32_t> near;
  for (std::size_t a = 0; a < blocks.size(); ++a) {
    grid.candidates(a, near, NeighbourGrid::Order::Any);
    for (const std::uint32_t b : near) {
      const std::int32_t bin = BlockPairBin(blocks[a], blocks[b]);
      if (bin != kNoBin) visit(a, static_cast<std::size_t>(b), static_cast<std::size_t>(bin));
    }
  }
}

}  // namespace qv
