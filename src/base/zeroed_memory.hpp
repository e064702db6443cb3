// Zero-filled memory for the large tables of a run. A run fills several
// megabytes of fresh tables once; taking them from the system as huge pages,
// populated in one call, spares thousands of page faults, which would
// otherwise cost more than the arithmetic done in those tables.
#pragma once

#include <cstddef>

namespace qv {

class ZeroedMemory {
 public:
  ZeroedMemory() = default;
  // `bytes` zero bytes; std::bad_alloc when memory runs out.
  explicit ZeroedMemory(std::size_t bytes);
  ~ZeroedMemory();
  ZeroedMemory(ZeroedMemory&& other) noexcept;
  ZeroedMemory& operator=(ZeroedMemory&& other) noexcept;
  ZeroedMemory(const ZeroedMemory&) = delete;
  ZeroedMemory& operator=(const ZeroedMemory&) = delete;

  void* data() const { return data_; }

 private:
  void release();

  void* data_ = nullptr;
  std::size_t mapped_ = 0;  // bytes mapped from the system, 0 when from calloc
};

}  // namespace qv
