// Work shared out over several threads, the caller's among them. A thread is
// a resource like memory: one that cannot be had (a thread limit, too little
// address space for its stack) means one worker fewer, never an aborted
// process, and every thread started is joined before the pool is gone, also
// when the work or the caller throws. A pool is of the process that made it:
// after fork() the child has none of its threads, so there the pool neither
// runs nor joins them (see inherited()).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qv {

// Starts a thread running `body`, or throws std::system_error when the system
// gives none. Tests pass one of their own that fails when they choose.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

std::thread startThread(std::function<void()> body);

// How many fork()s lie between the process that first asked and this one:
// 0 in that process, one more in each child. Asking registers the count with
// pthread_atfork, so ask before the threads whose fate it tells are started.
std::uint64_t forkGeneration();

// Threads running work(1) .. work(extra), each on its own, beside a caller
// that takes part as worker 0 (or does the work alone when none started).
class WorkerPool {
 public:
  enum class Starting { now, onRequest };

  // Starts as many of the `extra` threads as can be started, stopping at the
  // first that cannot; with Starting::onRequest none until add() asks.
  WorkerPool(std::size_t extra, std::function<void(std::size_t worker)> work,
             const ThreadStarter& start = startThread, Starting starting = Starting::now);
  // Joins whatever was started, so work that waits on its owner must be
  // told to stop before the pool goes; what the work threw is dropped. An
  // inherited pool lets its threads' handles go unjoined.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Starts the next of the `extra` threads: false when all are running or
  // one could not be started, after which none is tried again.
  bool add();
  // Threads started (0 .. extra), one being started among them; any thread
  // may ask.
  std::size_t started() const { return started_.load(); }
  // Joins the threads whose work has returned, so that their stacks are
  // given back before the pool is gone; any thread may call it, a worker
  // too. Returns how many it joined.
  std::size_t joinFinished();
  // Threads joined so far.
  std::size_t joined() const { return joined_.load(); }
  // Waits for every thread, then rethrows the first exception the work threw;
  // no thread is started after.
  void join();
  // Made by a parent process before this one was forked from it: its threads
  // are not in this process, and whatever they held (a lock, a file's work)
  // stays held.
  bool inherited() const { return generation_ != forkGeneration(); }

 private:
  void joinAll();

  std::function<void(std::size_t)> work_;
  ThreadStarter start_;
  std::uint64_t generation_ = forkGeneration();
  std::size_t extra_ = 0;  // 0 too when there was no room to keep them
  struct Slot {
    std::thread thread;
    std::atomic<bool> returned{false};  // its work has returned: joining it waits for nothing
  };
  std::unique_ptr<Slot[]> slots_;  // worker k in slots_[k - 1]; allocated up front, so a fork's
                                   // child can let them go without allocating
  std::atomic<std::size_t> started_{0}, joined_{0};
  std::mutex mutex_;  // guards the slots' threads and failure_
  std::exception_ptr failure_;
};

// Runs work(0) on the calling thread and work(1) .. work(workers - 1) on
// threads of their own, as many as can be started, and returns once all are
// done, rethrowing the first exception (the caller's before the threads').
// Returns the number of workers that ran, at least one.
std::size_t runWorkers(std::size_t workers, const std::function<void(std::size_t worker)>& work,
                       const ThreadStarter& start = startThread);

// The workers forEachItem asks for: `threads`, but no more than there are
// items, and at least one. State kept per worker is sized by it.
std::size_t itemWorkers(std::size_t count, std::size_t threads);

// Each index of 0 .. count - 1 taken in turn by itemWorkers(count, threads)
// workers of runWorkers (worker 0, the caller, runs even with no items) and
// handed to each(index, worker), once.
// `setUp(worker)`, when given, runs in a worker before it takes an item:
// false leaves the items to the others (worker 0 must not decline, or none
// might be left to take them). After the first exception, from either, no
// worker takes another item; it is rethrown once all are done, any later
// one dropped. Returns the number of workers that ran.
std::size_t forEachItem(std::size_t count, std::size_t threads,
                        const std::function<void(std::size_t index, std::size_t worker)>& each,
                        const std::function<bool(std::size_t worker)>& setUp = nullptr,
                        const ThreadStarter& start = startThread);

}  // namespace qv
