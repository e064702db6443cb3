// A thread starter for tests that gives out a fixed number of threads and
// then fails as the system does when it has none left (or, if asked, as an
// allocation does), and counts the threads it started that have finished.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <new>
#include <system_error>
#include <thread>

#include "threads/worker_pool.hpp"

namespace qv::testing {

struct ScarceThreads {
  std::size_t allowed;
  bool outOfMemory = false;
  std::atomic<std::size_t> started{0}, finished{0};
  std::atomic<std::size_t> running{0}, mostAtOnce{0};

  ThreadStarter starter() {
    return [this](std::function<void()> body) {
      if (started++ >= allowed) {
        --started;
        if (outOfMemory) throw std::bad_alloc();
        throw std::system_error(EAGAIN, std::generic_category(), "no thread to be had");
      }
      const std::size_t now = ++running;
      for (std::size_t most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
      }
      return std::thread([this, body = std::move(body)] {
        body();
        --running;
        ++finished;
      });
    };
  }
};

}  // namespace qv::testing
