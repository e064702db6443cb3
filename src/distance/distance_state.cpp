/*
 * Sizes a scoring state's tables and sets its cut-off, leaving Nres and refstate untouched.
 */
#include "distance/distance_state.hpp"

namespace qv {

void setupDistanceTables(DistanceState& state) {
  state.BIN = static_cast<std::int32_t>(kDistanceBins);
  // 31 bins give 15.499, so d / DELTA stays below 31 and truncates to bin 30 at most.
  state.CUT = state.BIN * 0.5 - 0.001;
  state.countptr = new3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
  state.kbp = realnew3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
}

void setupDistancePotential(DistanceState& state) {
  state.BIN = static_cast<std::int32_t>(kDistanceBins);
  state.CUT = state.BIN * 0.5 - 0.001;
  // countptr is not allocated here, so kbp needs the BuildKBP overload that takes counts.
  state.kbp = realnew3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
}

}  // namespace qv
