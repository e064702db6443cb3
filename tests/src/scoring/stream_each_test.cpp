// Many files on many threads: rows in input order, each what the file gives
// alone, and a bad file anywhere costs only its own row.
#include "scoring/stream_each.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "support/count_files.hpp"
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

}  // namespace
