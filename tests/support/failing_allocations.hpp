// Memory running out on one thread, for tests of what a call leaves behind
// when an allocation inside it fails. A program linking failing_allocations.cpp
// has its operator new replaced: while a FailingAllocations lives on a
// thread, every operator new on that thread throws std::bad_alloc; other
// threads, and the thread before and after, allocate as usual.
#pragma once

namespace qv::testing {

class FailingAllocations {
 public:
  FailingAllocations();
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace qv::testing
