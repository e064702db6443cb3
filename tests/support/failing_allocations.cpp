#include "support/failing_allocations.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local bool failing = false;

// What a CountedFailures set: read by every thread's operator new.
std::atomic<bool> counting{false};
std::atomic<std::size_t> seen{0};
std::size_t firstFailing = 0, lastFailing = 0;  // the failing numbers: [first, last)

bool countedFailure() {
  if (!counting.load(std::memory_order_acquire)) return false;
  const std::size_t k = seen.fetch_add(1, std::memory_order_relaxed);
  return k >= firstFailing && k < lastFailing;
}

}  // namespace

namespace qv::testing {

FailingAllocations::FailingAllocations() { failing = true; }
FailingAllocations::~FailingAllocations() { failing = false; }

CountedFailures::CountedFailures(std::size_t first, std::size_t count) {
  firstFailing = first;
  lastFailing = count > kForever - first ? kForever : first + count;
  seen = 0;
  counting.store(true, std::memory_order_release);
}

CountedFailures::~CountedFailures() { counting.store(false, std::memory_order_release); }

std::size_t CountedFailures::counted() const { return seen.load(); }

}  // namespace qv::testing

// Every plain form is replaced, not only the one the others call by default:
// under AddressSanitizer each form left out would be the sanitizer's own, and
// its memory freed here a mismatch (std::stable_sort takes its buffer with
// the nothrow form).
namespace {

void* allocated(std::size_t size) noexcept {
  if (failing || countedFailure()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = allocated(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocated(size); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
