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
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "distance/neighbour_grid.hpp"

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

  // Sets up neighbours(): for run r, the runs (itself included) that may
  // hold a point whose computed squared distance to one of r's points is
  // within `bound`; with `laterOnly`, only the runs from r on.
  void prepareNeighbours(double bound, bool laterOnly = false);
  // Replaces `out` with the runs near run r, in increasing order. They are
  // worked out run by run, not kept for every run: in a dense structure each
  // run has hundreds of near runs, which would cost more memory per atom
  // than the atom itself.
  void neighbours(std::size_t r, std::vector<std::uint32_t>& out) const;

 private:
  static double gap(double lo, double hi, double p) {
    const double below = lo - p, above = p - hi;
    return below > 0 ? below : above > 0 ? above : 0.0;
  }

  std::vector<std::uint32_t> begin_;  // first point of each run, then n
  std::vector<double> lo_[3], hi_[3];
  std::optional<NeighbourGrid> grid_;  // over the centres of the runs
  double bound_ = 0;
  bool laterOnly_ = false;
};

// The run-wise helpers below read their arrays a vector at a time, up to
// this many entries past the end of a run: the arrays carry that many padding
// entries after their last point. Bits of padding entries are always clear.
inline constexpr std::size_t kRunPadding = 3;

// Squared distances from (px, py, pz) to the points first .. first + count - 1
// (count at most RunBoxes::kRun) into squared[0 .. count), each computed as
// dx * dx + dy * dy + dz * dz from the differences p - point, as the plain
// formulas compute them; returns a mask whose bit k is set when squared[k]
// lies within [low, high] (a value that is not a number never does).
inline std::uint32_t squaredDistances(const double* x, const double* y, const double* z, std::size_t first,
                                      std::size_t count, double px, double py, double pz, double low,
                                      double high, double* squared) {
  std::uint32_t mask = 0;
#ifdef __SSE2__
  const __m128d PX = _mm_set1_pd(px), PY = _mm_set1_pd(py), PZ = _mm_set1_pd(pz);
  const __m128d low2 = _mm_set1_pd(low), high2 = _mm_set1_pd(high);
  for (std::size_t k = 0; k < count; k += 2) {
    const __m128d dx = _mm_sub_pd(PX, _mm_loadu_pd(x + first + k));
    const __m128d dy = _mm_sub_pd(PY, _mm_loadu_pd(y + first + k));
    const __m128d dz = _mm_sub_pd(PZ, _mm_loadu_pd(z + first + k));
    const __m128d s = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    _mm_storeu_pd(squared + k, s);
    const __m128d within = _mm_and_pd(_mm_cmpge_pd(s, low2), _mm_cmple_pd(s, high2));
    mask |= static_cast<std::uint32_t>(_mm_movemask_pd(within)) << k;
  }
#else
  for (std::size_t k = 0; k < count; ++k) {
    const double dx = px - x[first + k], dy = py - y[first + k], dz = pz - z[first + k];
    squared[k] = dx * dx + dy * dy + dz * dz;
    mask |= static_cast<std::uint32_t>(squared[k] >= low && squared[k] <= high) << k;
  }
#endif
  return count >= 32 ? mask : mask & ((std::uint32_t{1} << count) - 1);
}

// Bit k set when values[k] == value, for k < count (at most RunBoxes::kRun).
inline std::uint32_t equalMask(const std::int32_t* values, std::size_t count, std::int32_t value) {
  std::uint32_t mask = 0;
#ifdef __SSE2__
  const __m128i wanted = _mm_set1_epi32(value);
  for (std::size_t k = 0; k < count; k += 4) {
    const __m128i equal =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + k)), wanted);
    mask |= static_cast<std::uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << k;
  }
#else
  for (std::size_t k = 0; k < count; ++k) mask |= static_cast<std::uint32_t>(values[k] == value) << k;
#endif
  return count >= 32 ? mask : mask & ((std::uint32_t{1} << count) - 1);
}

}  // namespace qv
