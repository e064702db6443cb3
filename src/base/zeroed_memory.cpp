#include "base/zeroed_memory.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace qv {

namespace {

// Below this, calloc serves as well.
constexpr std::size_t kMapThreshold = std::size_t{1} << 20;
constexpr std::size_t kPage = std::size_t{4} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

ZeroedMemory::ZeroedMemory(std::size_t bytes) {
  if (bytes < kMapThreshold) {
    data_ = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (data_ == nullptr) throw std::bad_alloc();
    return;
  }
  // Whole small pages, starting at a huge-page boundary: the system can back
  // every whole 2 MB stretch with a huge page (tables are read at random, and
  // a miss in the address translation is dear) and the rest with small
  // pages, so the table takes no more memory than its size.
  const std::size_t size = (bytes + kPage - 1) / kPage * kPage;
  void* map = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  const auto address = reinterpret_cast<std::uintptr_t>(map);
  const std::uintptr_t aligned = (address + kHugePage - 1) / kHugePage * kHugePage;
  // Only address space is given back here; nothing was touched.
  if (aligned > address) ::munmap(map, aligned - address);
  if (aligned + size < address + size + kHugePage)
    ::munmap(reinterpret_cast<void*>(aligned + size), address + kHugePage - aligned);
  map = reinterpret_cast<void*>(aligned);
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
