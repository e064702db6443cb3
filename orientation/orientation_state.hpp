// The scoring state of the block-orientation potential, owned by a program
// like the distance state.
#pragma once

#include <cstdint>

#include "distance/table3d.hpp"

namespace qv {

struct OrientationState {
  IntTable3D numcount;  // numcount(a, b, x): pairs of first type a, second type b in bin x
  RealTable3D SCB;      // SCB(a, b, x): the potential
  double SCBP = 0;      // orientation energy
  std::int32_t allocated = 0;
};

// Creates numcount and SCB, zeroed, and sets allocated.
void AllocateMemory(OrientationState& state);
// Releases both tables and clears allocated.
void FreeMemory(OrientationState& state);

}  // namespace qv
