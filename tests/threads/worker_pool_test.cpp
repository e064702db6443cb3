// The work pool when threads run short: fewer workers, never an aborted
// process, every thread joined, every failure passed on.
#include "threads/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scarce_threads.hpp"

namespace {

using qv::testing::ScarceThreads;

// The cases cover a lone worker, enough threads, none at all, too few, and a failed allocation in
// place of a system error.
TEST(WorkerPool, EveryWorkerThatRunsRunsOnceAndTheWorkGetsDone) {
  const struct {
    std::size_t workers, allowed;
    bool outOfMemory;
  } cases[] = {{1, 5, false}, {4, 5, false}, {4, 0, false}, {4, 2, false}, {600, 3, false}, {8, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.allowed) + " threads to be had");
    ScarceThreads threads{c.allowed, c.outOfMemory};
    constexpr std::size_t kItems = 1000;
    std::atomic<std::size_t> next{0};
    std::vector<int> done(kItems, 0), ran(c.workers, 0);
    std::mutex mutex;
    const std::size_t workers = qv::runWorkers(
        c.workers,
        [&](std::size_t worker) {
          {
            const std::lock_guard lock(mutex);
            ++ran.at(worker);
          }
          // The shared counter gives each index to one worker, so the plain ints in done need no
          // lock. A worker stops at its first index past the end.
          for (std::size_t i = next++; i < kItems; i = next++) ++done[i];
        },
        threads.starter());
    // Worker 0 runs on the calling thread and needs no new one. With 4 workers and 2 threads to be
    // had, 1 + min(3, 2) = 3 run; with 600 and 3, 4 run.
    const std::size_t expected = 1 + std::min(c.workers - 1, c.allowed);
    EXPECT_EQ(workers, expected);
    // Refused starts are not counted in started, so equality means each real thread had finished
    // its body when runWorkers returned.
    EXPECT_EQ(threads.finished, threads.started);
    // Worker numbers must be handed out without gaps: those below expected run once, the rest not
    // at all.
    for (std::size_t w = 0; w < c.workers; ++w) EXPECT_EQ(ran[w], w < expected ? 1 : 0) << "worker " << w;
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), static_cast<std::ptrdiff_t>(kItems));
  }
}

// Started on request, a pool starts one thread per add(), none past its
// count, and tries none again after one that could not be had.
TEST(WorkerPool, OnRequestEachAddStartsOneThread) {
  // With 5 threads the pool's own count of 3 is the limit; with 2 the starter refuses first.
  for (const std::size_t allowed : {5, 2}) {
    SCOPED_TRACE(std::to_string(allowed) + " threads to be had");
    ScarceThreads threads{allowed};
    const std::size_t expected = std::min<std::size_t>(3, allowed);
    std::atomic<std::size_t> ran{0};
    {
      // The inner scope ends the pool's life before ran is checked, since a started thread may not
      // have run its work until the pool has joined it.
      qv::WorkerPool pool(
          3, [&](std::size_t) { ++ran; }, threads.starter(), qv::WorkerPool::Starting::onRequest);
      EXPECT_EQ(threads.started, 0u);
      std::vector<bool> added;
      for (int k = 0; k < 5; ++k) added.push_back(pool.add());
      // With 2 threads to be had, this last add would succeed if the pool asked the starter again;
      // it must return false because the earlier refusal is remembered. The wanted results are
      // then two trues and four falses.
      threads.allowed = 10;
      added.push_back(pool.add());
      std::vector<bool> wanted(added.size(), false);
      std::fill_n(wanted.begin(), expected, true);
      EXPECT_EQ(added, wanted);
      EXPECT_EQ(pool.started(), expected);
    }
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(threads.started, expected);
  }
}

// Whoever throws, the threads are joined before the exception leaves; the
// caller's exception wins over a thread's.
TEST(WorkerPool, WhatTheWorkThrowsLeavesOnceEveryThreadIsJoined) {
  const struct {
    const char* label;
    std::vector<std::size_t> throwing;
    const char* message;  // nullptr: nothing thrown
  } cases[] = {{"a thread", {2}, "worker 2"},
               {"the caller", {0}, "worker 0"},
               {"the caller and a thread", {0, 3}, "worker 0"},
               {"nobody", {}, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScarceThreads threads{10};
    std::atomic<int> ran{0};
    const auto work = [&](std::size_t worker) {
      // Counting comes before any throw, so a total of 5 shows that one worker's exception keeps
      // no other worker from running.
      ++ran;
      for (std::size_t k : c.throwing)
        if (k == worker) throw std::runtime_error("worker " + std::to_string(worker));
    };
    std::string caught;
    try {
      // Five workers need four threads besides the caller, and ten are allowed, so no start is
      // refused here.
      qv::runWorkers(5, work, threads.starter());
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    // When workers 0 and 3 both throw, the text must be "worker 0", whichever of them threw first.
    EXPECT_EQ(caught, c.message ? c.message : "");
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(threads.started, 4u);
    EXPECT_EQ(threads.finished, 4u);
  }
}

}  // namespace
