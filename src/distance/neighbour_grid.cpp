#include "distance/neighbour_grid.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Far-flung points would ask for more cells than points; the grid then uses
// wider cells, which stays exact and only prunes less.
constexpr double kMaxCellsPerPoint = 2.0;

}  // namespace

NeighbourGrid::NeighbourGrid(const double* x, const double* y, const double* z, std::size_t n, double reach)
    : cellOf_(n, -1) {
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  std::size_t inside = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double c[3] = {x[i], y[i], z[i]};
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
    ++inside;
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], c[a]), hi[a] = std::max(hi[a], c[a]);
  }
  if (inside == 0) {
    start_.assign(2, 0);
    return;
  }
  // A margin over the reach absorbs the rounding of cell coordinates, so two
  // points within reach are never two cells apart.
  double largest = 0;
  for (int a = 0; a < 3; ++a) largest = std::max({largest, std::fabs(lo[a]), std::fabs(hi[a])});
  edge_ = std::max(reach, 1e-3) * (1 + 1e-6) + largest * 1e-12;
  // Widen the cells until their number is in proportion to the points.
  const double budget = std::max(27.0, kMaxCellsPerPoint * static_cast<double>(inside));
  for (;;) {
    double cells = 1;
    for (int a = 0; a < 3; ++a) {
      // Half the extent each side keeps the span finite for coordinates near the double limit.
      const double span = hi[a] * 0.5 - lo[a] * 0.5;
      cells *= std::floor(span / (edge_ * 0.5)) + 1;
    }
    if (cells <= budget) break;
    edge_ *= 2;
  }
  std::size_t total = 1;
  for (int a = 0; a < 3; ++a) {
    origin_[a] = lo[a];
    dims_[a] = static_cast<std::size_t>(std::floor((hi[a] * 0.5 - lo[a] * 0.5) / (edge_ * 0.5))) + 1;
    total *= dims_[a];
  }
  start_.assign(total + 1, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const double c[3] = {x[i], y[i], z[i]};
    if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2])) continue;
    std::size_t cell = 0;
    for (int a = 0; a < 3; ++a) {
      auto k = static_cast<std::size_t>(std::floor((c[a] * 0.5 - origin_[a] * 0.5) / (edge_ * 0.5)));
      k = std::min(k, dims_[a] - 1);
      cell = cell * dims_[a] + k;
    }
    cellOf_[i] = static_cast<std::int64_t>(cell);
    ++start_[cell + 1];
  }
  for (std::size_t c = 0; c < total; ++c) start_[c + 1] += start_[c];
  order_.resize(start_[total]);
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    if (cellOf_[i] >= 0) order_[fill[static_cast<std::size_t>(cellOf_[i])]++] = static_cast<std::uint32_t>(i);
}

void NeighbourGrid::gather(std::size_t i, std::size_t from, std::vector<std::uint32_t>& out,
                           Order order) const {
  out.clear();
  if (cellOf_[i] < 0) return;
  auto cell = static_cast<std::size_t>(cellOf_[i]);
  const std::size_t k2 = cell % dims_[2];
  const std::size_t k1 = (cell / dims_[2]) % dims_[1];
  const std::size_t k0 = cell / (dims_[2] * dims_[1]);
  for (std::size_t a = k0 == 0 ? 0 : k0 - 1; a <= std::min(k0 + 1, dims_[0] - 1); ++a)
    for (std::size_t b = k1 == 0 ? 0 : k1 - 1; b <= std::min(k1 + 1, dims_[1] - 1); ++b)
      for (std::size_t c = k2 == 0 ? 0 : k2 - 1; c <= std::min(k2 + 1, dims_[2] - 1); ++c) {
        const std::size_t neighbour = (a * dims_[1] + b) * dims_[2] + c;
        const std::uint32_t* first = order_.data() + start_[neighbour];
        const std::uint32_t* last = order_.data() + start_[neighbour + 1];
        // Within a cell the indices increase, so the ones from `from` on are a tail.
        for (const std::uint32_t* p = std::lower_bound(first, last, static_cast<std::uint32_t>(from));
             p < last; ++p)
          if (*p != i) out.push_back(*p);
      }
  if (order == Order::Increasing) std::sort(out.begin(), out.end());
}

void NeighbourGrid::candidatesAfter(std::size_t i, std::vector<std::uint32_t>& out, Order order) const {
  gather(i, i + 1, out, order);
}

void NeighbourGrid::candidates(std::size_t i, std::vector<std::uint32_t>& out, Order order) const {
  gather(i, 0, out, order);
}

}  // namespace qv
