// Many files on many threads: rows in input order, each what the file gives
// alone, and a bad file anywhere costs only its own row.
#include "scoring/stream_each.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "base/messages.hpp"
#include "support/count_files.hpp"
#include "support/failing_allocations.hpp"
#include "support/scarce_threads.hpp"
#include "support/table_folder.hpp"

namespace {

using qv::testing::ScarceThreads;
using qv::testing::TempDir;
using qv::testing::writeFile;

// Files of several sizes, so threads finish out of order, with a missing
// file and a file without ATOM records among them.
std::vector<std::string> batchFiles(const TempDir& dir) {
  std::vector<std::string> paths;
  const std::string shapes[] = {qv::testing::awkwardPdbText(false), qv::testing::awkwardPdbText(true)};
  for (int i = 0; i < 24; ++i) {
    std::string name = "m";
    name += std::to_string(i);
    const std::string path = (dir.path() / (name + ".pdb")).string();
    std::string text = shapes[i % 2];
    // Some files twice the size.
    if (i % 3 == 0) text = text.substr(0, text.rfind("END")) + text;
    writeFile(path, text);
    paths.push_back(path);
    if (i == 9) paths.push_back((dir.path() / "absent.pdb").string());
    if (i == 15) {
      const std::string hetero = (dir.path() / "hetero.pdb").string();
      writeFile(hetero, "HETATM    1 FE   FE  A   1       0.000   0.000   0.000  1.00  0.00          FE\n");
      paths.push_back(hetero);
    }
  }
  return paths;
}

// Threads asked of a run, and how many of them the system gives.
struct ThreadCase {
  std::size_t threads, threadsToBeHad;
  std::string label() const {
    return std::to_string(threads) + " threads asked, " + std::to_string(threadsToBeHad) + " to be had";
  }
};

qv::StreamOptions batchOptions(const ThreadCase& c, ScarceThreads& scarce) {
  qv::StreamOptions options;
  options.threads = c.threads;
  options.score.threadStarter = scarce.starter();
  return options;
}

// The same rows whatever the threads asked for and however few of them can
// be had: with none, the caller scores every file as it delivers it.
TEST(BatchScoring, RowsComeInInputOrderAndEqualEachFileScoredAlone) {
  TempDir dir;
  const std::vector<std::string> paths = batchFiles(dir);
  const qv::TableSet& tables = qv::testing::loadedTables();
  qv::StructureScorer alone(tables);
  const ThreadCase cases[] = {{1, 100}, {3, 100}, {4, 0}, {4, 1}, {600, 2}, {600, 1000}};
  for (const ThreadCase& c : cases) {
    SCOPED_TRACE(c.label());
    ScarceThreads scarce{c.threadsToBeHad};
    const qv::StreamOptions options = batchOptions(c, scarce);
    std::size_t next = 0;
    const auto check = [&](std::size_t index, std::vector<qv::Score>& rows) {
      ASSERT_EQ(index, next++);
      const auto expected = qv::scoreStructureFile(paths[index], alone, options.score);
      ASSERT_EQ(rows.size(), expected.size());
      const qv::Score& row = rows[0];
      EXPECT_EQ(row.error, expected[0].error);
      const bool bad = paths[index].ends_with("absent.pdb") || paths[index].ends_with("hetero.pdb");
      EXPECT_EQ(row.ok, !bad) << paths[index] << ": " << row.error;
      if (row.calQVSCB4 && row.calQVSCB4->ok) {
        EXPECT_EQ(std::memcmp(&row.calQVSCB4->total, &expected[0].calQVSCB4->total, sizeof(double)), 0);
      }
      if (row.calQV && row.calQV->ok) {
        EXPECT_EQ(std::memcmp(&row.calQV->total, &expected[0].calQV->total, sizeof(double)), 0);
      }
    };
    qv::streamEach(tables, paths, options, [&](std::size_t index, std::vector<qv::Score>& rows) {
      check(index, rows);
      return true;
    });
    EXPECT_EQ(next, paths.size());
    // No more workers than threads asked for or files to score.
    EXPECT_EQ(scarce.started, std::min({c.threads, paths.size(), c.threadsToBeHad}));
    EXPECT_EQ(scarce.finished, scarce.started);
  }
}

TEST(BatchScoring, DeliveryThatThrowsStopsTheRunAndPassesTheErrorOn) {
  TempDir dir;
  const std::vector<std::string> paths = batchFiles(dir);
  const ThreadCase cases[] = {{2, 100}, {4, 100}, {4, 0}, {4, 1}};
  for (const ThreadCase& c : cases) {
    SCOPED_TRACE(c.label());
    ScarceThreads scarce{c.threadsToBeHad};
    const qv::StreamOptions options = batchOptions(c, scarce);
    std::size_t delivered = 0;
    EXPECT_THROW(qv::streamEach(qv::testing::loadedTables(), paths, options,
                                [&](std::size_t, std::vector<qv::Score>&) {
                                  if (++delivered == 3) throw std::runtime_error("output closed");
                                  return true;
                                }),
                 std::runtime_error);
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(scarce.finished, scarce.started);  // every thread joined before the error left
  }
}

// Files and their models share the threads given: with two files of many
// models on four threads, each file's models get two.
TEST(BatchScoring, ThreadsOfFilesAndOfTheirModelsStayWithinTheNumberGiven) {
  TempDir dir;
  const std::string a = qv::testing::awkwardPdbText(false), b = qv::testing::awkwardPdbText(true);
  std::string models;
  for (int k = 0; k < 6; ++k)
    models += "MODEL     " + std::to_string(k + 1) + "\n" + (k % 2 ? b : a) + "ENDMDL\n";
  const std::vector<std::string> paths = {(dir.path() / "one.pdb").string(),
                                          (dir.path() / "two.pdb").string()};
  for (const std::string& path : paths) writeFile(path, models);
  const qv::TableSet& tables = qv::testing::loadedTables();
  qv::StructureScorer alone(tables);
  ScarceThreads plenty{1000};
  qv::StreamOptions options;
  options.threads = 4;
  options.score.allModels = true;
  options.score.modelThreads = 4;
  options.score.threadStarter = plenty.starter();
  qv::ScoreOptions oneThread;
  oneThread.allModels = true;
  std::size_t files = 0;
  const auto check = [&](std::size_t index, std::vector<qv::Score>& rows) {
    ++files;
    const auto expected = qv::scoreStructureFile(paths[index], alone, oneThread);
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(expected.size(), 6u);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].model, static_cast<std::int32_t>(k + 1));
      ASSERT_TRUE(rows[k].ok) << rows[k].error;
      EXPECT_EQ(std::memcmp(&rows[k].calQVSCB4->total, &expected[k].calQVSCB4->total, sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(&rows[k].calQV->total, &expected[k].calQV->total, sizeof(double)), 0);
    }
  };
  qv::streamEach(tables, paths, options, [&](std::size_t index, std::vector<qv::Score>& rows) {
    check(index, rows);
    return true;
  });
  EXPECT_EQ(files, 2u);
  EXPECT_LE(plenty.mostAtOnce, options.threads);
  EXPECT_EQ(plenty.finished, plenty.started);
}

// Ends the test program when a step of a test has not ended by the
// deadline: a queue that waits for a row that never comes must fail the
// test, not hang it.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds deadline)
      : thread_([this, deadline] {
          std::unique_lock lock(mutex_);
          for (;;) {
            const std::size_t at = step_;
            if (!beat_.wait_for(lock, deadline, [&] { return over_ || step_ != at; })) {
              std::fprintf(stderr, "step %zu still running after %lld s: it hangs\n", at,
                           static_cast<long long>(deadline.count()));
              std::_Exit(1);
            }
            if (over_) return;
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    beat_.notify_one();
    thread_.join();
  }
  // Allocates nothing: a step may begin while memory fails.
  void step(std::size_t step) {
    {
      const std::lock_guard lock(mutex_);
      step_ = step;
    }
    beat_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable beat_;
  std::size_t step_ = 0;
  bool over_ = false;
  std::thread thread_;
};

// Allocations failing at each step of a run in turn, on any thread (the
// caller pushing, a worker starting, setting up, scoring or storing its
// rows, the caller taking them), once or from then on: every file still
// ends as its row, in order, either the row it gives alone or "Out of
// memory"; or, when memory fails before the queue is set up, the run
// throws before any row. A single failure costs at most one file.
TEST(BatchScoring, EveryFileEndsAsARowWhereverAllocationsFail) {
  TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    const std::string path = (dir.path() / ("f" + std::to_string(i) + ".pdb")).string();
    writeFile(path, qv::testing::awkwardPdbText(i % 2 == 1));
    paths.push_back(path);
  }
  paths.insert(paths.begin() + 2, (dir.path() / "absent.pdb").string());
  const qv::TableSet& tables = qv::testing::loadedTables();
  qv::StreamOptions options;
  options.threads = 3;
  std::vector<std::vector<qv::Score>> alone;
  {
    qv::StructureScorer scorer(tables);
    for (const std::string& path : paths)
      alone.push_back(qv::scoreStructureFile(path, scorer, options.score));
  }
  const auto same = [](const std::vector<qv::Score>& rows, const std::vector<qv::Score>& expected) {
    if (rows.size() != expected.size() || rows[0].error != expected[0].error) return false;
    const auto bits = [](const auto& a, const auto& b) {
      return a.has_value() == b.has_value() &&
             (!a || (a->ok == b->ok && std::memcmp(&a->total, &b->total, sizeof(double)) == 0));
    };
    return bits(rows[0].calQV, expected[0].calQV) && bits(rows[0].calQVSCB4, expected[0].calQVSCB4);
  };
  enum Outcome { missing, asAlone, outOfMemory, otherwise };
  // Filled while allocations fail, so made beforehand.
  std::vector<Outcome> outcomes(paths.size());
  std::vector<std::size_t> order(paths.size());
  std::size_t delivered = 0;
  const auto deliver = [&](std::size_t index, std::vector<qv::Score>& rows) {
    if (delivered < order.size()) order[delivered] = index;
    ++delivered;
    const bool failed = rows.size() == 1 && rows[0].error == qv::messages::kOutOfMemory && !rows[0].calQV &&
                        !rows[0].calQVSCB4;
    outcomes[index] = same(rows, alone[index]) ? asAlone : failed ? outOfMemory : otherwise;
    return true;
  };
  const auto run = [&](std::size_t first, std::size_t count) {
    std::fill(outcomes.begin(), outcomes.end(), missing);
    delivered = 0;
    bool threw = false;
    {
      const qv::testing::CountedFailures failures(first, count);
      try {
        qv::streamEach(tables, paths, options, deliver);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
    }
    return threw;
  };
  std::size_t steps = 0;
  {
    const qv::testing::CountedFailures none(qv::testing::CountedFailures::kForever, 0);
    qv::streamEach(tables, paths, options, deliver);
    steps = none.counted();
  }
  ASSERT_EQ(delivered, paths.size());
  ASSERT_TRUE(std::all_of(outcomes.begin(), outcomes.end(), [](Outcome o) { return o == asAlone; }));
  std::printf("a run of %zu files on %zu threads allocates %zu times\n", paths.size(), options.threads,
              steps);
  Watchdog watchdog(std::chrono::seconds(30));
  for (const std::size_t count : {std::size_t{1}, qv::testing::CountedFailures::kForever}) {
    for (std::size_t first = 0; first <= steps; ++first) {
      watchdog.step(count == 1 ? first : steps + 1 + first);
      const bool threw = run(first, count);
      SCOPED_TRACE("allocations failing from step " + std::to_string(first) + (count == 1 ? " once" : " on"));
      if (threw) {
        ASSERT_EQ(delivered, 0u);
        continue;
      }
      ASSERT_EQ(delivered, paths.size());
      for (std::size_t i = 0; i < paths.size(); ++i) {
        ASSERT_EQ(order[i], i);
        ASSERT_TRUE(outcomes[i] == asAlone || outcomes[i] == outOfMemory) << paths[i];
      }
      if (count == 1) {
        ASSERT_LE(std::count(outcomes.begin(), outcomes.end(), outOfMemory), 1);
      }
    }
  }
}

}  // namespace
