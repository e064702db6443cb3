// Many files on many threads: rows in input order, each what the file gives
// alone, and a bad file anywhere costs only its own row.
#include "scoring/batch_scoring.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "support/count_files.hpp"
#include "support/table_folder.hpp"

namespace {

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
    // Files 0, 3, 6 and so on hold the text twice; cutting at the last END joins the copies
    // without the first one's closing record.
    std::string text = shapes[i % 2];
    // Some files twice the size.
    if (i % 3 == 0) text = text.substr(0, text.rfind("END")) + text;
    writeFile(path, text);
    paths.push_back(path);
    // This path is listed but never written. It lands at index 10, right after m9, and hetero.pdb
    // at 17 after m15, so both have good files on either side.
    if (i == 9) paths.push_back((dir.path() / "absent.pdb").string());
    if (i == 15) {
      const std::string hetero = (dir.path() / "hetero.pdb").string();
      writeFile(hetero, "HETATM    1 FE   FE  A   1       0.000   0.000   0.000  1.00  0.00          FE\n");
      paths.push_back(hetero);
    }
  }
  return paths;
}

TEST(BatchScoring, RowsComeInInputOrderAndEqualEachFileScoredAlone) {
  TempDir dir;
  const std::vector<std::string> paths = batchFiles(dir);
  const qv::TableSet& tables = qv::testing::loadedTables();
  // One scorer gives the expected values for both thread counts, so results must not depend on
  // what it scored before. It and the plain counter below are used inside the callback without a
  // lock, which needs deliveries to come one at a time.
  qv::StructureScorer alone(tables);
  for (const std::size_t threads : {1u, 3u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    qv::BatchOptions options;
    options.threads = threads;
    std::size_t next = 0;
    qv::scoreBatch(tables, paths, options, [&](std::size_t index, std::vector<qv::ModelScores>& rows) {
      // A failed ASSERT in the lambda leaves only this delivery; the batch goes on with the next
      // file.
      ASSERT_EQ(index, next++);
      const auto expected = qv::scoreStructureFile(paths[index], alone, options.score);
      ASSERT_EQ(rows.size(), expected.size());
      const qv::ModelScores& row = rows[0];
      EXPECT_EQ(row.error(), expected[0].error());
      const bool bad = paths[index].ends_with("absent.pdb") || paths[index].ends_with("hetero.pdb");
      EXPECT_EQ(row.ok(), !bad) << paths[index] << ": " << row.error();
      if (row.calQVSCB4 && row.calQVSCB4->scored) {
        // Comparing bytes asks for the identical double, so even a difference in the last bit from
        // another order of summing fails.
        EXPECT_EQ(std::memcmp(&row.calQVSCB4->total, &expected[0].calQVSCB4->total, sizeof(double)), 0);
      }
      if (row.calQV && row.calQV->scored) {
        EXPECT_EQ(std::memcmp(&row.calQV->total, &expected[0].calQV->total, sizeof(double)), 0);
      }
    });
    // Without this, a batch that delivered nothing, or stopped early, would pass.
    EXPECT_EQ(next, paths.size());
  }
}

TEST(BatchScoring, DeliveryThatThrowsStopsTheRunAndPassesTheErrorOn) {
  TempDir dir;
  const std::vector<std::string> paths = batchFiles(dir);
  qv::BatchOptions options;
  options.threads = 2;
  std::size_t delivered = 0;
  EXPECT_THROW(qv::scoreBatch(qv::testing::loadedTables(), paths, options,
                              [&](std::size_t, std::vector<qv::ModelScores>&) {
                                // The throw comes on the third of 26 files. The count staying at 3
                                // shows that the callback is not called again after it has thrown.
                                if (++delivered == 3) throw std::runtime_error("output closed");
                              }),
               std::runtime_error);
  EXPECT_EQ(delivered, 3u);
}

}  // namespace
