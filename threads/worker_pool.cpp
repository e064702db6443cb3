/*
 * Runs one callable on the calling thread and on extra threads, making do with fewer when the
 * system refuses some. Each thread is wrapped so that an exception is kept instead of ending the
 * program; join() waits for the threads and rethrows the first one kept. runWorkers() ties this
 * together, with the caller as worker 0.
 */
#include "threads/worker_pool.hpp"

#include <new>
#include <system_error>
#include <utility>

namespace qv {

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerPool::WorkerPool(std::size_t extra, std::function<void(std::size_t)> work, const ThreadStarter& start,
                       Starting starting)
    : work_(std::move(work)) {
  try {
    start_ = start;
    threads_.reserve(extra);
  } catch (const std::bad_alloc&) {
    return;
  }
  extra_ = extra;
  if (starting == Starting::now)
    while (add()) {
    }
}

bool WorkerPool::add() {
  if (threads_.size() == extra_) return false;
  const std::size_t k = threads_.size() + 1;
  try {
    std::thread thread = start_([this, k] {
      try {
        work_(k);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
    });
    if (thread.joinable()) {
      threads_.push_back(std::move(thread));  // cannot throw: room was reserved
      return true;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // Lowering the target to what is running makes later calls return false at once: 3 started of 7
  // asked leaves 3.
  extra_ = threads_.size();
  return false;
}

WorkerPool::~WorkerPool() {
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::join() {
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  extra_ = 0;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

std::size_t runWorkers(std::size_t workers, const std::function<void(std::size_t)>& work,
                       const ThreadStarter& start) {
  WorkerPool pool(workers > 1 ? workers - 1 : 0, work, start);
  const std::size_t ran = 1 + pool.started();
  // If this throws, the pool's destructor still joins the threads.
  work(0);
  pool.join();
  return ran;
}

}  // namespace qv
