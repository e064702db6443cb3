// Bounding boxes of runs of consecutive points, and which runs lie near which.
// Atoms and blocks listed in chain order lie close together in short runs. A
// pair loop takes, for each point, the runs near its own run (found once per
// run with a cell list over the runs, so the work grows with the number of
// points, not its square), skips those whose box is beyond its reach from the
// point, and within the others goes through the points in list order. Runs
// and their neighbours are in list order too, so the pairs within reach that
// the loop visits, and their order, are those of the plain double loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qv {

class RunBoxes {
 public:
  // Most points per run.
  static constexpr std::size_t kRun = 32;

  // Cuts the points into runs of at most kRun consecutive points whose box is
  // at most `maxExtent` wide along each axis (a point that would widen it
  // further starts the next run). Every coordinate must be finite.
  RunBoxes(const double* x, const double* y, const double* z, std::size_t n, double maxExtent);

  std::size_t runs() const { return begin_.size() - 1; }
  std::size_t begin(std::size_t r) const { return begin_[r]; }
  std::size_t end(std::size_t r) const { return begin_[r + 1]; }

  // True when the squared distance from (px, py, pz) to every point of run r,
  // computed as dx * dx + dy * dy + dz * dz from the differences of the
  // coordinates, exceeds `bound`. Rounding is monotone, so this never
  // excludes a point whose computed squared distance is within the bound.
  bool beyond(std::size_t r, double px, double py, double pz, double bound) const {
    const double gx = gap(lo_[0][r], hi_[0][r], px);
    const double gy = gap(lo_[1][r], hi_[1][r], py);
    const double gz = gap(lo_[2][r], hi_[2][r], pz);
    return gx * gx + gy * gy + gz * gz > bound;
  }

  // Finds, for every run, the runs (itself included) that may hold a point
  // whose computed squared distance to one of its points is within `bound`;
  // neighbours(r) then lists them in increasing order.
  void findNeighbours(double bound);
  std::span<const std::uint32_t> neighbours(std::size_t r) const {
    return {neighbours_.data() + neighbourStart_[r], neighbours_.data() + neighbourStart_[r + 1]};
  }

 private:
  static double gap(double lo, double hi, double p) {
    const double below = lo - p, above = p - hi;
    return below > 0 ? below : above > 0 ? above : 0.0;
  }

  std::vector<std::uint32_t> begin_;  // first point of each run, then n
  std::vector<double> lo_[3], hi_[3];
  std::vector<std::uint32_t> neighbourStart_;
  std::vector<std::uint32_t> neighbours_;
};

// Bit k set when squared[k] <= bound, for k < count (at most RunBoxes::kRun).
// A value that is not a number is never within the bound.
inline std::uint32_t withinMask(const double* squared, std::size_t count, double bound) {
  std::uint32_t mask = 0;
  std::size_t k = 0;
#ifdef __SSE2__
  const __m128d limit = _mm_set1_pd(bound);
  for (; k + 2 <= count; k += 2)
    mask |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmple_pd(_mm_loadu_pd(squared + k), limit))) << k;
#endif
  for (; k < count; ++k) mask |= static_cast<std::uint32_t>(squared[k] <= bound) << k;
  return mask;
}

// Bit k set when squared[k] >= low, for k < count (at most RunBoxes::kRun).
inline std::uint32_t atLeastMask(const double* squared, std::size_t count, double low) {
  std::uint32_t mask = 0;
  std::size_t k = 0;
#ifdef __SSE2__
  const __m128d limit = _mm_set1_pd(low);
  for (; k + 2 <= count; k += 2)
    mask |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_cmpge_pd(_mm_loadu_pd(squared + k), limit))) << k;
#endif
  for (; k < count; ++k) mask |= static_cast<std::uint32_t>(squared[k] >= low) << k;
  return mask;
}

// Bit k set when values[k] == value, for k < count (at most RunBoxes::kRun).
inline std::uint32_t equalMask(const std::int32_t* values, std::size_t count, std::int32_t value) {
  std::uint32_t mask = 0;
  std::size_t k = 0;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi32(value);
  for (; k + 4 <= count; k += 4) {
    const __m128i equal = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)), wanted);
    mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << k;
  }
#endif
  for (; k < count; ++k) mask |= static_cast<std::uint32_t>(values[k] == value) << k;
  return mask;
}

}  // namespace qv
