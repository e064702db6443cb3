// A cell list over points: which points may lie within a reach of a given
// one, found from the cells around it instead of by testing every point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

class NeighbourGrid {
 public:
  // Cells are cubes of edge at least `reach`, so every point within reach of
  // a point lies in its cell or one of the 26 around it. Points with a
  // coordinate that is not finite are left out: no distance to them is
  // within any reach.
  NeighbourGrid(const double* x, const double* y, const double* z, std::size_t n, double reach);

  // Sums whose order of addition is fixed need the candidates in list order;
  // counts do not, and save the sort.
  enum class Order { Increasing, Any };

  // Replaces `out` with the indices j > i of every point within reach of
  // point i, and perhaps of others nearby.
  void candidatesAfter(std::size_t i, std::vector<std::uint32_t>& out, Order order = Order::Increasing) const;
  // The same with every j != i.
  void candidates(std::size_t i, std::vector<std::uint32_t>& out, Order order = Order::Increasing) const;

 private:
  void gather(std::size_t i, std::size_t from, std::vector<std::uint32_t>& out, Order order) const;

  double origin_[3] = {0, 0, 0};
  double edge_ = 1;
  std::size_t dims_[3] = {1, 1, 1};
  std::vector<std::int64_t> cellOf_;  // per point; -1 when left out
  std::vector<std::uint32_t> start_;  // per cell, into order_; one extra at the end
  std::vector<std::uint32_t> order_;  // point indices by cell, increasing within a cell
};

}  // namespace qv
