// Bounding boxes of runs of consecutive points. Atoms and blocks listed in
// chain order lie close together in short runs, so a pair loop can skip every
// run whose box is beyond its distance limit from the current point, without
// changing which pairs it visits within reach or their order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qv {

class RunBoxes {
 public:
  static constexpr std::size_t kRun = 32;

  RunBoxes(const double* x, const double* y, const double* z, std::size_t n)
      : n_(n), boxes_((n + kRun - 1) / kRun) {
    for (std::size_t r = 0; r < boxes_.size(); ++r) {
      Box& box = boxes_[r];
      for (int a = 0; a < 3; ++a) box.lo[a] = HUGE_VAL, box.hi[a] = -HUGE_VAL;
      for (std::size_t i = begin(r); i < end(r); ++i) {
        const double c[3] = {x[i], y[i], z[i]};
        for (int a = 0; a < 3; ++a) {
          // A coordinate that is not a number would hide from min and max;
          // such a box is never skipped.
          box.lo[a] = std::isnan(c[a]) ? -HUGE_VAL : std::min(box.lo[a], c[a]);
          box.hi[a] = std::isnan(c[a]) ? HUGE_VAL : std::max(box.hi[a], c[a]);
        }
      }
    }
  }

  std::size_t runs() const { return boxes_.size(); }
  std::size_t begin(std::size_t r) const { return r * kRun; }
  std::size_t end(std::size_t r) const { return std::min(n_, (r + 1) * kRun); }
  // The run holding point i.
  static std::size_t runOf(std::size_t i) { return i / kRun; }

  // True when the squared distance from (px, py, pz) to every point of run r
  // exceeds `bound`. Callers pass a bound with room for rounding.
  bool beyond(std::size_t r, double px, double py, double pz, double bound) const {
    const Box& box = boxes_[r];
    const double gx = std::max({0.0, box.lo[0] - px, px - box.hi[0]});
    const double gy = std::max({0.0, box.lo[1] - py, py - box.hi[1]});
    const double gz = std::max({0.0, box.lo[2] - pz, pz - box.hi[2]});
    return gx * gx + gy * gy + gz * gz > bound;
  }

 private:
  struct Box {
    double lo[3], hi[3];
  };
  std::size_t n_;
  std::vector<Box> boxes_;
};

}  // namespace qv
