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

// Most ordered pairs lie outside the 3 to 10 A window. Squared distances
// between reference atoms are computed in a loop the compiler vectorises, and
// only pairs near the window go on to BlockPairBin, which makes the exact test
// itself; the pairs that get a bin, and their order, are unchanged.
void calSCB(OrientationState& state, const AtomList& atoms) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  const std::size_t n = blocks.size();
  std::vector<double> x(n), y(n), z(n), squared(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = blocks[i].atom[0]->x;
    y[i] = blocks[i].atom[0]->y;
    z[i] = blocks[i].atom[0]->z;
  }
  constexpr double kNear = 9.0 - 1e-6, kFar = 100.0 + 1e-6;
  double sum = state.SCBP;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x[i], yi = y[i], zi = z[i];
    for (std::size_t j = 0; j < n; ++j) {
      const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
      squared[j] = dx * dx + dy * dy + dz * dz;
    }
    const ResidueBlock& first = blocks[i];
    for (std::size_t j = 0; j < n; ++j) {
      if (!(squared[j] >= kNear && squared[j] <= kFar)) continue;
      const ResidueBlock& second = blocks[j];
      const std::int32_t bin = BlockPairBin(first, second);
      if (bin == kNoBin) continue;
      sum = sum + state.SCB(static_cast<std::size_t>(first.type), static_cast<std::size_t>(second.type),
                            static_cast<std::size_t>(bin));
    }
  }
  state.SCBP = sum;
}

}  // namespace qv
