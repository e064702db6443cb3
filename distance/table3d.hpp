// Three-dimensional tables of counts and potentials, stored flat so that a
// whole table is one allocation and one run of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

template <typename T>
class Table3D {
 public:
  Table3D() = default;
  // Every cell starts at zero.
  Table3D(std::size_t a, std::size_t b, std::size_t c) : b_(b), c_(c), cells_(a * b * c) {}

  T& operator()(std::size_t i, std::size_t j, std::size_t k) { return cells_[(i * b_ + j) * c_ + k]; }
  const T& operator()(std::size_t i, std::size_t j, std::size_t k) const {
    return cells_[(i * b_ + j) * c_ + k];
  }
  // The c cells of (i, j), contiguous.
  T* row(std::size_t i, std::size_t j) { return cells_.data() + (i * b_ + j) * c_; }
  const T* row(std::size_t i, std::size_t j) const { return cells_.data() + (i * b_ + j) * c_; }

  bool empty() const { return cells_.empty(); }

 private:
  std::size_t b_ = 0, c_ = 0;
  std::vector<T> cells_;
};

using IntTable3D = Table3D<std::int32_t>;
using RealTable3D = Table3D<double>;

// Zeroed tables; std::bad_alloc when memory runs out.
inline IntTable3D new3d(std::size_t a, std::size_t b, std::size_t c) { return IntTable3D(a, b, c); }
inline RealTable3D realnew3d(std::size_t a, std::size_t b, std::size_t c) { return RealTable3D(a, b, c); }

}  // namespace qv
