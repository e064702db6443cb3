// Three-dimensional tables of counts and potentials, stored flat so that a
// whole table is one allocation and one run of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace qv {

// Cells come from calloc: large tables are then fresh zero pages from the
// system, not megabytes cleared by hand at every run.
template <typename T>
class Table3D {
  static_assert(std::is_trivial_v<T>);

 public:
  Table3D() = default;
  // Every cell starts at zero; std::bad_alloc when memory runs out.
  Table3D(std::size_t a, std::size_t b, std::size_t c)
      : b_(b), c_(c), cells_(static_cast<T*>(std::calloc(a * b * c, sizeof(T)))) {
    if (!cells_ && a * b * c != 0) throw std::bad_alloc();
  }

  T& operator()(std::size_t i, std::size_t j, std::size_t k) { return cells_[(i * b_ + j) * c_ + k]; }
  const T& operator()(std::size_t i, std::size_t j, std::size_t k) const {
    return cells_[(i * b_ + j) * c_ + k];
  }
  // The c cells of (i, j), contiguous.
  T* row(std::size_t i, std::size_t j) { return cells_.get() + (i * b_ + j) * c_; }
  const T* row(std::size_t i, std::size_t j) const { return cells_.get() + (i * b_ + j) * c_; }

  bool empty() const { return !cells_; }

 private:
  struct Free {
    void operator()(T* cells) const { std::free(cells); }
  };
  std::size_t b_ = 0, c_ = 0;
  std::unique_ptr<T[], Free> cells_;
};

using IntTable3D = Table3D<std::int32_t>;
using RealTable3D = Table3D<double>;

// Zeroed tables; std::bad_alloc when memory runs out.
inline IntTable3D new3d(std::size_t a, std::size_t b, std::size_t c) { return IntTable3D(a, b, c); }
inline RealTable3D realnew3d(std::size_t a, std::size_t b, std::size_t c) { return RealTable3D(a, b, c); }

}  // namespace qv
