#include "threads/worker_pool.hpp"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace qv {

namespace {

// Process-wide by nature: a fork is an event of the whole process.
std::atomic<std::uint64_t> forksSeen{0};

void countFork() { forksSeen.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

std::uint64_t forkGeneration() {
  [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, countFork);
  return forksSeen.load(std::memory_order_relaxed);
}

std::thread startThread(std::function<void()> body) { return std::thread(std::move(body)); }

WorkerPool::WorkerPool(std::size_t extra, std::function<void(std::size_t)> work, const ThreadStarter& start,
                       Starting starting)
    : work_(std::move(work)) {
  try {
    start_ = start;
    slots_ = std::make_unique<Slot[]>(extra);
  } catch (const std::bad_alloc&) {
    return;
  }
  extra_ = extra;
  if (starting == Starting::now)
    while (add()) {
    }
}

bool WorkerPool::add() {
  const std::size_t k = started_ + 1;
  if (k > extra_ || inherited()) return false;
  // Counted before it runs, so that no worker counts fewer than there are.
  started_ = k;
  try {
    std::thread thread = start_([this, k] {
      try {
        work_(k);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      // The last this thread does with the pool: once set, it may be joined
      // by one who holds the mutex.
      slots_[k - 1].returned.store(true);
    });
    if (thread.joinable()) {
      const std::lock_guard lock(mutex_);
      slots_[k - 1].thread = std::move(thread);
      return true;
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  started_ = k - 1;
  extra_ = k - 1;
  return false;
}

std::size_t WorkerPool::joinFinished() {
  if (inherited()) return 0;
  std::size_t joined = 0;
  const std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < started_; ++i)
    if (slots_[i].returned.load() && slots_[i].thread.joinable()) {
      slots_[i].thread.join();
      ++joined;
    }
  joined_ += joined;
  return joined;
}

void WorkerPool::joinAll() {
  if (inherited()) {
    // Joining or detaching a thread of the parent would act on a handle the
    // child's thread library has already reclaimed: the handles are let go.
    static_cast<void>(slots_.release());
    started_ = 0;
    extra_ = 0;
    return;
  }
  for (std::size_t i = 0; i < started_; ++i) {
    std::thread thread;
    {
      // Not joined with the mutex held: the thread may yet need it.
      const std::lock_guard lock(mutex_);
      thread = std::move(slots_[i].thread);
    }
    if (thread.joinable()) {
      thread.join();
      ++joined_;
    }
  }
}

WorkerPool::~WorkerPool() { joinAll(); }

void WorkerPool::join() {
  joinAll();
  extra_ = 0;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

std::size_t runWorkers(std::size_t workers, const std::function<void(std::size_t)>& work,
                       const ThreadStarter& start) {
  WorkerPool pool(workers > 1 ? workers - 1 : 0, work, start);
  const std::size_t ran = 1 + pool.started();
  work(0);
  pool.join();
  return ran;
}

std::size_t itemWorkers(std::size_t count, std::size_t threads) {
  return std::max<std::size_t>(1, std::min(threads, count));
}

std::size_t forEachItem(std::size_t count, std::size_t threads,
                        const std::function<void(std::size_t, std::size_t)>& each,
                        const std::function<bool(std::size_t)>& setUp, const ThreadStarter& start) {
  struct Shared {
    std::size_t count;
    const std::function<void(std::size_t, std::size_t)>& each;
    const std::function<bool(std::size_t)>& setUp;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;  // written by the one that set `failed`, read once all are joined
  } shared{count, each, setUp, {}, {}, {}};
  // One pointer of capture: the work is stored without an allocation.
  const auto work = [&shared](std::size_t worker) {
    try {
      if (shared.setUp && !shared.setUp(worker)) return;
      for (std::size_t i = shared.next++; i < shared.count && !shared.failed; i = shared.next++)
        shared.each(i, worker);
    } catch (...) {
      if (!shared.failed.exchange(true)) shared.failure = std::current_exception();
    }
  };
  const std::size_t ran = runWorkers(itemWorkers(count, threads), work, start);
  if (shared.failure) std::rethrow_exception(shared.failure);
  return ran;
}

}  // namespace qv
