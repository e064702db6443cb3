// The sum of a potential over ordered block pairs: the quadratic loop of the
// orientation term.
#pragma once

#include <cstdint>
#include <vector>

#include "distance/run_boxes.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

// Adds potential(type A, type B, bin) to `start` for every ordered pair
// (A, B) of `blocks` that has a bin, A outer and B inner, one rounded
// addition per pair.
//
// Most pairs lie outside the 3 to 10 A window. Runs of consecutive blocks
// whose bounding box is beyond 10 A from block i are skipped whole; within a
// run, squared distances between reference atoms are computed in a loop the
// compiler vectorises, and only pairs near the window go on to BlockPairBin,
// which makes the exact test itself. The pairs that get a bin, and their
// order, are those of the plain sum below.
template <typename Potential>
double sumBlockPairs(const std::vector<ResidueBlock>& blocks, const Potential& potential, double start) {
  const std::size_t n = blocks.size();
  std::vector<double> x(n), y(n), z(n);
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = blocks[i].atom[0]->x;
    y[i] = blocks[i].atom[0]->y;
    z[i] = blocks[i].atom[0]->z;
  }
  const RunBoxes boxes(x.data(), y.data(), z.data(), n);
  constexpr double kNear = 9.0 - 1e-6, kFar = 100.0 + 1e-6;
  double squared[RunBoxes::kRun];
  double sum = start;
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x[i], yi = y[i], zi = z[i];
    for (std::size_t r = 0; r < boxes.runs(); ++r) {
      if (boxes.beyond(r, xi, yi, zi, kFar)) continue;
      const std::size_t first = boxes.begin(r), last = boxes.end(r);
      for (std::size_t j = first; j < last; ++j) {
        const double dx = xi - x[j], dy = yi - y[j], dz = zi - z[j];
        squared[j - first] = dx * dx + dy * dy + dz * dz;
      }
      for (std::size_t j = first; j < last; ++j) {
        const double s = squared[j - first];
        if (!(s >= kNear && s <= kFar)) continue;
        const std::int32_t bin = BlockPairBin(blocks[i], blocks[j]);
        if (bin == kNoBin) continue;
        sum = sum + potential(static_cast<std::size_t>(blocks[i].type),
                              static_cast<std::size_t>(blocks[j].type), static_cast<std::size_t>(bin));
      }
    }
  }
  return sum;
}

template <typename Potential>
double sumBlockPairsPlain(const std::vector<ResidueBlock>& blocks, const Potential& potential, double start) {
  double sum = start;
  for (const ResidueBlock& first : blocks)
    for (const ResidueBlock& second : blocks) {
      const std::int32_t bin = BlockPairBin(first, second);
      if (bin == kNoBin) continue;
      sum = sum + potential(static_cast<std::size_t>(first.type), static_cast<std::size_t>(second.type),
                            static_cast<std::size_t>(bin));
    }
  return sum;
}

}  // namespace qv
