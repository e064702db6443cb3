// Coordinates for the harnesses that fuzz geometry: mostly near a lattice,
// so that distances fall on the edges of cut-offs and windows and atoms
// coincide or line up, and sometimes any double at all.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>

namespace qv::fuzz {

// A multiple of `step` within `steps` steps of 0, a multiple of 0.001 or any
// value within `reach`, or the double of any bit pattern.
inline double coordinate(FuzzedDataProvider& input, double step, int steps, double reach) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return input.ConsumeIntegralInRange(-steps, steps) * step;
    case 1:
      return input.ConsumeIntegralInRange(-static_cast<int>(reach * 1000), static_cast<int>(reach * 1000)) *
             0.001;
    case 2:
      return input.ConsumeFloatingPointInRange(-reach, reach);
    default: {
      double any = 0;
      const std::uint64_t bits = input.ConsumeIntegral<std::uint64_t>();
      std::memcpy(&any, &bits, sizeof any);
      return any;
    }
  }
}

}  // namespace qv::fuzz
