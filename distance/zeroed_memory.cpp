/*
 * Hands out a zero-filled buffer from one of two sources: calloc below 1 MiB, a private anonymous
 * mapping from there up. mapped_ records which one, zero for calloc and the mapping's size
 * otherwise, and release() picks free or munmap by it. So data_ and mapped_ must always change
 * together, as the moves do.
 */
#include "distance/zeroed_memory.hpp"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace qv {

namespace {

// Below this, calloc serves as well.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t bytes) {
  if (bytes < kMapThreshold) {
    // calloc may return null for zero bytes, which would read as a failure here.
    data_ = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (data_ == nullptr) throw std::bad_alloc();
    return;
  }
  // Whole 2 MiB pages: 3 MiB becomes 4 MiB, the size munmap later needs.
  const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* map = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  data_ = map;
  mapped_ = size;
  // Both are hints: where the system declines them, pages are faulted in one
  // by one as usual.
#ifdef MADV_HUGEPAGE
  ::madvise(map, size, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
  ::madvise(map, size, MADV_POPULATE_WRITE);
#endif
}

ZeroedMemory::~ZeroedMemory() { release(); }

ZeroedMemory::ZeroedMemory(ZeroedMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

ZeroedMemory& ZeroedMemory::operator=(ZeroedMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void ZeroedMemory::release() {
  if (data_ == nullptr) return;
  if (mapped_ != 0)
    ::munmap(data_, mapped_);
  else
    std::free(data_);
  data_ = nullptr;
  mapped_ = 0;
}

}  // namespace qv
