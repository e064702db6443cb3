/*
 * Sizes the count table as type by type by bin, and releases it by assigning an empty one; totals
 * and SCBP survive the release.
 */
#include "orientation/orientation_state.hpp"

#include "orientation/block_pair_bin.hpp"
#include "orientation/block_table.hpp"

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

}  // namespace qv
