/*
 * Scores block pairs by how often their type pair was counted in an orientation bin, against the
 * count expected if directions were spread evenly. AllocateMemory comes first, since the count
 * reader writes straight into numcount. BuildSCB runs once the counts are in and keeps each type
 * pair's total; SCB works out a bin's energy on demand from that total and the count. calSCB sums
 * these energies over the block pairs of a structure.
 */
#include "orientation/orientation_potential.hpp"

#include <cmath>
#include <cstdint>

#include "orientation/block_pair_bin.hpp"
#include "orientation/block_pair_sum.hpp"
#include "orientation/block_table.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

void AllocateMemory(OrientationState& state) {
  state.numcount = new3d(kBlockTypes, kBlockTypes, kOrientationBins);
  state.totals.fill(0);
  state.allocated = 1;
}

void FreeMemory(OrientationState& state) {
  state.numcount = IntTable3D();
  state.allocated = 0;
}

namespace {

// Weight of direction bin k: its share of the sphere.
double directionWeight(int k) {
  if (k == 0 || k == 25) return 0.06698729810778065;
  if (k >= 9 && k <= 16) return 0.03125000000000001;
  return 0.022876587736527412;
}

}  // namespace

void BuildSCB(OrientationState& state) {
  for (std::size_t a = 0; a < kBlockTypes; ++a)
    for (std::size_t b = 0; b < kBlockTypes; ++b) {
      // The reader has refused totals beyond 32 bits.
      const std::int32_t* counts = state.numcount.row(a, b);
      std::int32_t total = 0;
      for (std::size_t x = 0; x < kOrientationBins; ++x) total += counts[x];
      state.totals[a * kBlockTypes + b] = total;
    }
}

double SCB(const OrientationState& state, std::size_t a, std::size_t b, std::size_t x) {
  const std::int32_t n = state.numcount(a, b, x);
  // An empty bin costs a flat 2.0. Leaving here also keeps a type pair without counts, whose total
  // is 0, from reaching the division below.
  if (n == 0) return 2.0;
  // Four consecutive bins share one pair of directions: x = 1000 gives s = 9 and l = 250 % 26 =
  // 16. The remainder x % 4 does not affect the expected count, hence the factor 4 below.
  const int s = static_cast<int>(x / 104), l = static_cast<int>((x / 4) % 26);
  double e = static_cast<double>(state.totals[a * kBlockTypes + b]);
  e = e * directionWeight(s);
  e = e * directionWeight(l);
  // The expected count of one bin is e / 4. With a total of 4096 and both weights 0.03125, e is 4,
  // so n = 1 gives -log(1.1), about -0.095.
  return -std::log((n + 0.1) * 4 / e);
}

void calSCB(OrientationState& state, const AtomList& atoms) {
  // The present SCBP is the start of the sum, so a caller who wants one structure's energy sets it
  // to 0 first.
  state.SCBP = sumOrientation(state, atoms, state.SCBP);
}

double sumOrientation(const OrientationState& state, const AtomList& atoms, double start) {
  const auto potential = [&state](std::size_t a, std::size_t b, std::size_t x) {
    return SCB(state, a, b, x);
  };
  return sumBlockPairs(AssembleBlocks(atoms), potential, start);
}

}  // namespace qv
