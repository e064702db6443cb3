// Fuzzes the cell list with arbitrary points and reaches: it may offer extra
// candidates, but never miss a point within reach, and lists each once, in
// increasing order when asked to.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "distance/neighbour_grid.hpp"
#include "fuzz_coordinates.hpp"

// Builds one grid from up to 64 fuzzed points, then compares both candidate queries of each point
// with a brute-force distance test over all the others, aborting on the first disagreement.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // A reach of 0 still has work to do: coinciding points are at distance 0, which the inclusive
  // test below counts as within.
  const double reach = input.ConsumeBool() ? 15.499 : input.ConsumeFloatingPointInRange(0.0, 30.0);
  std::vector<double> x, y, z;
  while (input.remaining_bytes() > 0 && x.size() < 64) {
    x.push_back(qv::fuzz::coordinate(input, 0.5, 80, 40.0));
    y.push_back(qv::fuzz::coordinate(input, 0.5, 80, 40.0));
    z.push_back(qv::fuzz::coordinate(input, 0.5, 80, 40.0));
  }
  const std::size_t n = x.size();
  const qv::NeighbourGrid grid(x.data(), y.data(), z.data(), n, reach);
  std::vector<std::uint32_t> after, all;
  for (std::size_t i = 0; i < n; ++i) {
    grid.candidatesAfter(i, after);
    grid.candidates(i, all, qv::NeighbourGrid::Order::Any);
    // Checked as returned, without sorting here, because the increasing order is itself part of
    // what is tested.
    if (!std::is_sorted(after.begin(), after.end()) ||
        std::adjacent_find(after.begin(), after.end()) != after.end())
      std::abort();
    // Order::Any leaves the order open, and both the duplicate check and the binary searches need
    // sorted input.
    std::sort(all.begin(), all.end());
    if (std::adjacent_find(all.begin(), all.end()) != all.end()) std::abort();
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double dx = x[i] - x[j], dy = y[i] - y[j], dz = z[i] - z[j];
      // False when a NaN coordinate or an overflowing square enters the distance, so such pairs
      // may be left out.
      const bool within = std::sqrt(dx * dx + dy * dy + dz * dz) <= reach;
      const bool offered = std::binary_search(all.begin(), all.end(), j);
      const bool offeredAfter = std::binary_search(after.begin(), after.end(), j);
      if (within && !offered) std::abort();
      // The ordered list must be exactly the later part of the full one, extra candidates
      // included: for i = 3, an offered 5 appears in both, an offered 1 only in all.
      if (offeredAfter != (offered && j > i)) std::abort();
    }
  }
  return 0;
}
