// The scoring state of the block-orientation potential, owned by a program
// like the distance state.
#pragma once

#include <array>
#include <cstdint>

#include "base/table3d.hpp"

namespace qv {

struct OrientationState {
  IntTable3D numcount;  // numcount(a, b, x): pairs of first type a, second type b in bin x
  // Sum of numcount(a, b, x) over x, at [20 * a + b]; the potential's scale.
  std::array<std::int32_t, 400> totals{};
  double SCBP = 0;  // orientation energy
  std::int32_t allocated = 0;
};

// Creates numcount, zeroed, and sets allocated.
void AllocateMemory(OrientationState& state);
// Releases numcount and clears allocated.
void FreeMemory(OrientationState& state);

}  // namespace qv
