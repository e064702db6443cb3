/*
 * Sizes thread counts from the CPUs in the process's affinity mask, or from the hardware's count
 * when the mask cannot be read.
 */
#include "threads/thread_count.hpp"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qv {

std::size_t defaultThreadCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int allowed = CPU_COUNT(&set);
    if (allowed > 0) return static_cast<std::size_t>(allowed);
  }
  // hardware_concurrency() may return 0 when the count is unknown, hence at least one.
  return std::max(1u, std::thread::hardware_concurrency());
}

int scorerThreads() {
  if (const char* forced = std::getenv("QV_SCORER_THREADS")) {
    if (std::strcmp(forced, "1") == 0) return 1;
    if (std::strcmp(forced, "2") == 0) return 2;
  }
  return defaultThreadCount() > 1 ? 2 : 1;
}

}  // namespace qv
