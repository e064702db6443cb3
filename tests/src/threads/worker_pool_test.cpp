// The work pool when threads run short: fewer workers, never an aborted
// process, every thread joined, every failure passed on.
#include "threads/worker_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/scarce_threads.hpp"

namespace {

using qv::testing::ScarceThreads;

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
          for (std::size_t i = next++; i < kItems; i = next++) ++done[i];
        },
        threads.starter());
    const std::size_t expected = 1 + std::min(c.workers - 1, c.allowed);
    EXPECT_EQ(workers, expected);
    EXPECT_EQ(threads.finished, threads.started);
    for (std::size_t w = 0; w < c.workers; ++w) EXPECT_EQ(ran[w], w < expected ? 1 : 0) << "worker " << w;
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), static_cast<std::ptrdiff_t>(kItems));
  }
}

// Started on request, a pool starts one thread per add(), none past its
// count, and tries none again after one that could not be had.
TEST(WorkerPool, OnRequestEachAddStartsOneThread) {
  for (const std::size_t allowed : {5, 2}) {
    SCOPED_TRACE(std::to_string(allowed) + " threads to be had");
    ScarceThreads threads{allowed};
    const std::size_t expected = std::min<std::size_t>(3, allowed);
    std::atomic<std::size_t> ran{0};
    {
      qv::WorkerPool pool(
          3, [&](std::size_t) { ++ran; }, threads.starter(), qv::WorkerPool::Starting::onRequest);
      EXPECT_EQ(threads.started, 0u);
      std::vector<bool> added;
      for (int k = 0; k < 5; ++k) added.push_back(pool.add());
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
      ++ran;
      for (std::size_t k : c.throwing)
        if (k == worker) throw std::runtime_error("worker " + std::to_string(worker));
    };
    std::string caught;
    try {
      qv::runWorkers(5, work, threads.starter());
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    EXPECT_EQ(caught, c.message ? c.message : "");
    EXPECT_EQ(ran, 5);
    EXPECT_EQ(threads.started, 4u);
    EXPECT_EQ(threads.finished, 4u);
  }
}

// Every item once, on as many workers as were asked for, but no more than
// there are items or threads to be had; a worker that declines at set-up
// takes none (its items are slow, so that the others cannot take all of them
// before it would).
TEST(ForEachItem, VisitsEveryItemOnceOnTheWorkersThatSetUp) {
  const struct {
    std::size_t items, threads, allowed, declining;  // declining: a worker whose set-up says no (0: none)
    std::size_t workers;                             // expected to run
  } cases[] = {{0, 4, 10, 0, 1}, {1, 1, 10, 0, 1},   {1000, 1, 10, 0, 1}, {1000, 4, 10, 0, 4},
               {3, 8, 10, 0, 3}, {1000, 8, 2, 0, 3}, {1000, 4, 0, 0, 1},  {1000, 4, 10, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.items) + " items, " + std::to_string(c.threads) + " threads, " +
                 std::to_string(c.allowed) + " to be had, worker " + std::to_string(c.declining) +
                 " declining");
    ScarceThreads threads{c.allowed};
    std::vector<std::atomic<int>> visits(c.items), setUps(c.threads);
    std::vector<std::atomic<std::size_t>> taken(c.threads);
    std::atomic<bool> unready{false};  // an item taken by a worker not set up
    const std::size_t ran = qv::forEachItem(
        c.items, c.threads,
        [&](std::size_t index, std::size_t worker) {
          ++visits.at(index);
          ++taken.at(worker);
          if (setUps.at(worker) != 1) unready = true;
          if (c.declining != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        },
        [&](std::size_t worker) {
          ++setUps.at(worker);
          return c.declining == 0 || worker != c.declining;
        },
        threads.starter());
    EXPECT_EQ(ran, c.workers);
    EXPECT_EQ(threads.finished, threads.started);
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(visits[i], 1) << "item " << i;
    for (std::size_t w = 0; w < c.threads; ++w) EXPECT_EQ(setUps[w], w < ran ? 1 : 0) << "worker " << w;
    EXPECT_FALSE(unready);
    if (c.declining != 0) {
      EXPECT_EQ(taken[c.declining], 0u);
    }
  }
}

// On one thread the items after the one that threw are never started.
TEST(ForEachItem, OneThreadStopsAtTheItemThatThrew) {
  std::vector<int> visits(100, 0);
  try {
    qv::forEachItem(visits.size(), 1, [&](std::size_t index, std::size_t) {
      ++visits[index];
      if (index == 5) throw std::runtime_error("item 5");
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "item 5");
  }
  for (std::size_t i = 0; i < visits.size(); ++i) EXPECT_EQ(visits[i], i <= 5 ? 1 : 0) << "item " << i;
}

// Worker 1 throws at its first item once every other worker holds one; they
// wait until worker 1's thread has ended (by then the failure is known).
// No worker takes a second item; should they throw too, worker 1's
// exception, the first, is still the one that leaves.
TEST(ForEachItem, ManyThreadsTakeNoItemAfterTheFirstExceptionAndRethrowIt) {
  for (const bool othersThrow : {false, true}) {
    SCOPED_TRACE(othersThrow ? "the others throw later" : "the others return");
    ScarceThreads threads{10};
    constexpr std::size_t kWorkers = 4, kItems = 1000;
    std::atomic<std::size_t> visited{0}, holding{0};
    std::atomic<bool> waitedTooLong{false};
    // Waits, for a minute at most, until `ready`.
    const auto waitFor = [&](const auto& ready) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!ready() && !waitedTooLong) {
        if (std::chrono::steady_clock::now() > deadline) waitedTooLong = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    std::string caught;
    try {
      qv::forEachItem(
          kItems, kWorkers,
          [&](std::size_t, std::size_t worker) {
            ++visited;
            if (worker == 1) {
              waitFor([&] { return holding == kWorkers - 1; });
              throw std::runtime_error("worker 1");
            }
            ++holding;
            waitFor([&] { return threads.finished != 0; });
            if (othersThrow) throw std::runtime_error("worker " + std::to_string(worker) + ", later");
          },
          nullptr, threads.starter());
    } catch (const std::runtime_error& error) {
      caught = error.what();
    }
    ASSERT_FALSE(waitedTooLong);
    EXPECT_EQ(caught, "worker 1");
    EXPECT_EQ(visited, kWorkers);
    EXPECT_EQ(threads.started, kWorkers - 1);
    EXPECT_EQ(threads.finished, threads.started);
  }
}

}  // namespace
