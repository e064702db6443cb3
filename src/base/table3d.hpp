// Three-dimensional tables of counts and potentials, stored flat so that a
// whole table is one allocation and one run of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/zeroed_memory.hpp"

namespace qv {

// Cells start as fresh zero pages from the system, not megabytes cleared by
// hand at every run.
template <typename T>
class Table3D {
  static_assert(std::is_trivial_v<T>);

 public:
  Table3D() = default;
  // Every cell starts at zero; std::bad_alloc when memory runs out.
  Table3D(std::size_t a, std::size_t b, std::size_t c) : b_(b), c_(c), memory_(a * b * c * sizeof(T)) {}

  T& operator()(std::size_t i, std::size_t j, std::size_t k) { return cells()[(i * b_ + j) * c_ + k]; }
  const T& operator()(std::size_t i, std::size_t j, std::size_t k) const {
    return cells()[(i * b_ + j) * c_ + k];
  }
  // The c cells of (i, j), contiguous.
  T* row(std::size_t i, std::size_t j) { return cells() + (i * b_ + j) * c_; }
  const T* row(std::size_t i, std::size_t j) const { return cells() + (i * b_ + j) * c_; }

 private:
  T* cells() const { return static_cast<T*>(memory_.data()); }

  std::size_t b_ = 0, c_ = 0;
  ZeroedMemory memory_;
};

using IntTable3D = Table3D<std::int32_t>;
using RealTable3D = Table3D<double>;

// Zeroed tables; std::bad_alloc when memory runs out.
inline IntTable3D new3d(std::size_t a, std::size_t b, std::size_t c) { return IntTable3D(a, b, c); }
inline RealTable3D realnew3d(std::size_t a, std::size_t b, std::size_t c) { return RealTable3D(a, b, c); }

}  // namespace qv
