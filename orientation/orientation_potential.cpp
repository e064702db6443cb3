#include "orientation/orientation_potential.hpp"

#include <cmath>
#include <cstdint>

#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

void AllocateMemory(OrientationState& state) {
  state.numcount = new3d(kBlockTypes, kBlockTypes, kOrientationBins);
  state.SCB = realnew3d(kBlockTypes, kBlockTypes, kOrientationBins);
  state.allocated = 1;
}

void FreeMemory(OrientationState& state) {
  state.numcount = IntTable3D();
  state.SCB = RealTable3D();
  state.allocated = 0;
}

double directionWeight(int k) {
  if (k == 0 || k == 25) return 0.06698729810778065;
  if (k >= 9 && k <= 16) return 0.03125000000000001;
  return 0.022876587736527412;
}

void BuildSCB(OrientationState& state) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b) {
      const std::int32_t* counts = state.numcount.row(a, b);
      double* potential = state.SCB.row(a, b);
      // The reader has refused totals beyond 32 bits.
      std::int32_t total = 0;
      for (std::size_t x = 0; x < kOrientationBins; ++x) total += counts[x];
      for (std::int32_t x = 0; x < kOrientationBins; ++x) {
        const std::int32_t n = counts[x];
        if (n == 0) {
          potential[x] = 2.0;
          continue;
        }
        const int s = x / 104, l = (x / 4) % 26;
        double e = static_cast<double>(total);
        e = e * directionWeight(s);
        e = e * directionWeight(l);
        potential[x] = -std::log((n + 0.1) * 4 / e);
      }
    }
}

void calSCB(OrientationState& state, const AtomList& atoms) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  double sum = state.SCBP;
  for (const ResidueBlock& first : blocks)
    for (const ResidueBlock& second : blocks) {
      const std::int32_t bin = BlockPairBin(first, second);
      if (bin == kNoBin) continue;
      sum = sum + state.SCB(static_cast<std::size_t>(first.type), static_cast<std::size_t>(second.type),
                            static_cast<std::size_t>(bin));
    }
  state.SCBP = sum;
}

}  // namespace qv
