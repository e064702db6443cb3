#include "threads/address_space.hpp"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qv {

namespace {

// glibc's malloc reserves a thread's arena in heaps of twice its largest
// mmap threshold: 64 MiB on a 64-bit system.
constexpr std::size_t kArenaBytes = 2 * 4 * 1024 * 1024 * sizeof(long);
// What scoring one large structure takes beside its tables: a few thousand
// residues, its potential and its pairs.
constexpr std::size_t kScoringBytes = 64u << 20;

std::size_t threadStackBytes() {
  pthread_attr_t attributes;
  std::size_t bytes = 8u << 20;
  if (pthread_getattr_default_np(&attributes) == 0) {
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attributes, &size) == 0 && size != 0) bytes = size;
    pthread_attr_destroy(&attributes);
  }
  return bytes;
}

// The address space this process has mapped, or 0 when it cannot be read.
std::size_t mappedBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  const long pageBytes = sysconf(_SC_PAGESIZE);
  return read && pageBytes > 0 ? pages * static_cast<std::size_t>(pageBytes) : 0;
}

}  // namespace

std::size_t bytesPerWorker() { return threadStackBytes() + kArenaBytes + kScoringBytes; }

std::size_t workersWithinAddressSpace(std::size_t asked) {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return asked;
  const std::size_t mapped = mappedBytes();
  if (mapped == 0) return asked;
  const std::size_t free = limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
  return std::clamp<std::size_t>(free / bytesPerWorker(), 1, std::max<std::size_t>(asked, 1));
}

}  // namespace qv
