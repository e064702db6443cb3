/*
 * Counts the CPUs in the process's affinity mask, or the machine's when the mask can't be read.
 */
#include "tool/thread_count.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace qv::tool {

std::size_t defaultThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int allowed = CPU_COUNT(&set);
    if (allowed > 0) return static_cast<std::size_t>(allowed);
  }
  // hardware_concurrency() may return 0 when unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace qv::tool
