// The sum of a potential over ordered block pairs: the quadratic loop of the
// orientation term, when written plainly.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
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
// Most pairs lie outside the 3 to 10 A window. Blocks are cut into runs of
// consecutive blocks; for each block A, only the runs near A's own run are
// taken (in list order), and those whose box is beyond 10 A from A are
// skipped whole. Within a run, squared distances between reference atoms are
// computed and compared with the window a vector at a time, and each block
// near the window, in list order, goes to
// BlockPairBin, which makes the exact test itself, from the two blocks'
// frames, worked out once per block. A block whose reference atom has a coordinate that is not finite, or
// whose frame is degenerate, never has a bin and is left out. The pairs that get a bin, and their order, are
// those of the plain sum below.
//
// visit(A, B, term) (indices into `blocks`) is called for each pair as its
// term is added, in the order of the sum: one walk gives the total and its
// shares.
template <typename Potential, typename Visit>
double sumBlockPairs(const std::vector<ResidueBlock>& blocks, Potential&& potential, double start,
                     Visit&& visit) {
  std::vector<BlockFrame> frames;
  std::vector<std::int32_t> types;
  std::vector<std::size_t> kept;  // each frame's block
  std::vector<double> x, y, z;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const BlockFrame frame = blockFrame(blocks[b]);
    const double* o = frame.origin;
    if (!frame.usable || !std::isfinite(o[0]) || !std::isfinite(o[1]) || !std::isfinite(o[2])) continue;
    frames.push_back(frame);
    types.push_back(blocks[b].type);
    kept.push_back(b);
    x.push_back(o[0]);
    y.push_back(o[1]);
    z.push_back(o[2]);
  }
  const std::size_t n = frames.size();
  x.resize(n + kRunPadding, 0.0);
  y.resize(n + kRunPadding, 0.0);
  z.resize(n + kRunPadding, 0.0);
  // Runs of blocks at most this wide along each axis: three or four residues.
  constexpr double kRunExtent = 10.0;
  // Squared distances a little beyond the window's: BlockPairBin decides.
  constexpr double kNear = 9.0 - 1e-6, kFar = 100.0 + 1e-6;
  RunBoxes boxes(x.data(), y.data(), z.data(), n, kRunExtent);
  boxes.prepareNeighbours(kFar);

  double squared[RunBoxes::kRun];
  double sum = start;
  std::vector<std::uint32_t> near;
  for (std::size_t own = 0; own < boxes.runs(); ++own) {
    boxes.neighbours(own, near);
    for (std::size_t i = boxes.begin(own); i < boxes.end(own); ++i) {
      const double xi = x[i], yi = y[i], zi = z[i];
      const auto firstType = static_cast<std::size_t>(types[i]);
      for (const std::uint32_t r : near) {
        if (boxes.beyond(r, xi, yi, zi, kFar)) continue;
        const std::size_t first = boxes.begin(r), count = boxes.end(r) - first;
        std::uint32_t pairs =
            squaredDistances(x.data(), y.data(), z.data(), first, count, xi, yi, zi, kNear, kFar, squared);
        for (; pairs != 0; pairs &= pairs - 1) {
          const std::size_t j = first + static_cast<std::size_t>(std::countr_zero(pairs));
          const std::int32_t bin = BlockPairBin(frames[i], frames[j]);
          if (bin == kNoBin) continue;
          const double term =
              potential(firstType, static_cast<std::size_t>(types[j]), static_cast<std::size_t>(bin));
          sum = sum + term;
          visit(kept[i], kept[j], term);
        }
      }
    }
  }
  return sum;
}

template <typename Potential>
double sumBlockPairs(const std::vector<ResidueBlock>& blocks, Potential&& potential, double start) {
  return sumBlockPairs(blocks, potential, start, [](std::size_t, std::size_t, double) {});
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
