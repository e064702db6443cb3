// Memory running out, for tests of what a call leaves behind when an
// allocation inside it fails. A program linking failing_allocations.cpp has
// its operator new replaced:
// - while a FailingAllocations lives on a thread, every operator new on that
//   thread throws std::bad_alloc; other threads, and the thread before and
//   after, allocate as usual;
// - while a CountedFailures lives, the allocations of every thread are
//   numbered from 0 as they come, and those numbered from `first` on, `count`
//   of them, throw: a sweep over `first` makes each step of a run fail in
//   turn.
#pragma once

#include <cstddef>

namespace qv::testing {

class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

class CountedFailures {
 public:
  static constexpr std::size_t kForever = static_cast<std::size_t>(-1);

  // One at a time.
  CountedFailures(std::size_t first, std::size_t count);
  ~CountedFailures();
  CountedFailures(const CountedFailures&) = delete;
  CountedFailures& operator=(const CountedFailures&) = delete;

  // Allocations asked for so far, on every thread, failed or not.
  std::size_t counted() const;
};

}  // namespace qv::testing
