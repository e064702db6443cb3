/*
 * Cuts a point list greedily into runs with tight boxes, then finds near runs in two steps: a cell
 * list over the box centres offers candidates, and the gap between two boxes decides.
 * prepareNeighbours has to come before neighbours, which reads the grid, the bound and the
 * laterOnly flag it leaves behind. The grid may offer too many runs but must not miss one, so its
 * reach is taken generously.
 */
#include "distance/run_boxes.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

RunBoxes::RunBoxes(const double* x, const double* y, const double* z, std::size_t n, double maxExtent) {
  const double* c[3] = {x, y, z};
  begin_.push_back(0);
  std::size_t i = 0;
  while (i < n) {
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = c[a][i];
    std::size_t j = i + 1;
    for (; j < n && j - i < kRun; ++j) {
      double newLo[3], newHi[3];
      bool fits = true;
      for (int a = 0; a < 3; ++a) {
        newLo[a] = std::min(lo[a], c[a][j]);
        newHi[a] = std::max(hi[a], c[a][j]);
        fits = fits && newHi[a] - newLo[a] <= maxExtent;
      }
      // The widened box is dropped here: lo and hi still enclose just points i to j - 1, and point
      // j opens the next run.
      if (!fits) break;
      for (int a = 0; a < 3; ++a) lo[a] = newLo[a], hi[a] = newHi[a];
    }
    for (int a = 0; a < 3; ++a) lo_[a].push_back(lo[a]), hi_[a].push_back(hi[a]);
    begin_.push_back(static_cast<std::uint32_t>(j));
    i = j;
  }
}

void RunBoxes::prepareNeighbours(double bound, bool laterOnly) {
  bound_ = bound;
  laterOnly_ = laterOnly;
  const std::size_t count = runs();
  grid_.reset();
  if (count == 0) return;

  // Two boxes whose gap is within reach have centres no farther apart than
  // the reach and their two half diagonals.
  std::vector<double> centre[3];
  double halfDiagonal = 0;
  for (std::size_t r = 0; r < count; ++r) {
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
      centre[a].push_back(lo_[a][r] * 0.5 + hi_[a][r] * 0.5);
      const double extent = hi_[a][r] - lo_[a][r];
      squared += extent * extent;
    }
    halfDiagonal = std::max(halfDiagonal, 0.5 * std::sqrt(squared));
  }
  // A bound of 100 and a largest half diagonal of 3 give 10 + 6, so a reach just over 16; the
  // small margins allow for rounding.
  const double reach = (std::sqrt(bound) + 2 * halfDiagonal) * (1 + 1e-6) + 1e-6;
  grid_.emplace(centre[0].data(), centre[1].data(), centre[2].data(), count, reach);
}

void RunBoxes::neighbours(std::size_t r, std::vector<std::uint32_t>& out) const {
  if (laterOnly_)
    grid_->candidatesAfter(r, out, NeighbourGrid::Order::Any);
  else
    grid_->candidates(r, out, NeighbourGrid::Order::Any);
  // Run r has no gap to itself, so it passes the test below for a bound of zero or more.
  out.push_back(static_cast<std::uint32_t>(r));
  std::size_t kept = 0;
  for (const std::uint32_t s : out) {
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
      // The gap between the boxes never exceeds the difference of any two
      // of their coordinates, rounding included.
      const double below = lo_[a][s] - hi_[a][r], above = lo_[a][r] - hi_[a][s];
      const double g = below > 0 ? below : above > 0 ? above : 0.0;
      squared = squared + g * g;
    }
    if (squared <= bound_) out[kept++] = s;
  }
  out.resize(kept);
  std::sort(out.begin(), out.end());
}

}  // namespace qv
