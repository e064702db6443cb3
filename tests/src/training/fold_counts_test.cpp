// Counts kept per fold for natives scored out of sample: a fold's
// complement is exactly the count of the other folds' files, and the tables
// made from it in memory are the bytes qv train would write from those sums.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scoring/table_set.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "training/count_file_writer.hpp"
#include "training/memory_table_set.hpp"
#include "training/trainer.hpp"

namespace {

namespace fs = std::filesystem;

TEST(FoldCounts, FoldsDealTheLargestFilesOutFirstWhateverTheOrderGiven) {
  qv::testing::TempDir dir;
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : {std::pair{"d", 30}, {"a", 10}, {"c", 30}, {"b", 40}, {"e", 20}}) {
    paths.push_back((dir.path() / name).string());
    qv::testing::writeFile(paths.back(), std::string(static_cast<std::size_t>(bytes), 'x'));
  }
  // Largest first, equal sizes by path: b c d e a, in folds 0 1 0 1 0.
  EXPECT_EQ(qv::assignFolds(paths, 2), (std::vector<std::size_t>{0, 0, 1, 0, 1}));
  EXPECT_EQ(qv::assignFolds(paths, 1), (std::vector<std::size_t>(5, 0)));
}

// s0.pdb, s1.pdb, ... in `dir`: helix i shifted by shift * i, of 9 + 4 * i
// residues. Returns their paths.
std::vector<std::string> helixFiles(const fs::path& dir, int count, double shift) {
  std::vector<std::string> paths;
  for (int i = 0; i < count; ++i) {
    paths.push_back((dir / std::string("s").append(std::to_string(i)).append(".pdb")).string());
    qv::testing::writeFile(paths.back(), qv::testing::leucineHelix(shift * i, 9 + 4 * i));
  }
  return paths;
}

TEST(FoldCounts, ComplementIsTheCountWithoutTheFoldOnAnyThreads) {
  qv::testing::TempDir dir;
  const std::vector<std::string> paths = helixFiles(dir.path(), 7, 0.15);
  const std::vector<std::size_t> foldOf = qv::assignFolds(paths, 3);
  for (unsigned threads : {1u, 3u}) {
    qv::TrainingOptions options;
    options.threads = threads;
    qv::TrainingSummary summary;
    const qv::FoldedCounts folded = qv::trainFoldedCounts(paths, foldOf, 3, options, summary, {});
    ASSERT_EQ(summary.structures, paths.size());
    for (std::size_t fold = 0; fold < 3; ++fold) {
      std::vector<std::string> others;
      for (std::size_t i = 0; i < paths.size(); ++i)
        if (foldOf[i] != fold) others.push_back(paths[i]);
      qv::TrainingSummary alone;
      const qv::TrainingCounts explicitCounts = qv::trainCounts(others, options, alone, {});
      const qv::TrainingCounts complement = folded.complement(fold);
      EXPECT_EQ(complement.basic, explicitCounts.basic) << fold;
      EXPECT_EQ(complement.extended, explicitCounts.extended) << fold;
      EXPECT_EQ(complement.orientation, explicitCounts.orientation) << fold;
    }
    qv::TrainingSummary all;
    const qv::TrainingCounts total = qv::trainCounts(paths, options, all, {});
    EXPECT_EQ(folded.total.basic, total.basic);
    EXPECT_EQ(folded.total.orientation, total.orientation);
  }
}

// Sums are kept only for folds that hold a file: folds beyond the files
// cost nothing, and their complement is the whole count.
TEST(FoldCounts, FoldsWithoutFilesHoldNoSums) {
  qv::testing::TempDir dir;
  const std::vector<std::string> paths = helixFiles(dir.path(), 2, 0.3);
  constexpr std::size_t kFolds = 40;
  qv::TrainingSummary summary;
  const qv::FoldedCounts folded =
      qv::trainFoldedCounts(paths, qv::assignFolds(paths, kFolds), kFolds, {}, summary, {});
  ASSERT_EQ(folded.folds.size(), kFolds);
  std::size_t held = 0;
  for (const auto& fold : folded.folds) held += fold.has_value() ? 1 : 0;
  EXPECT_EQ(held, paths.size());
  const qv::TrainingCounts rest = folded.complement(kFolds - 1);
  EXPECT_EQ(rest.extended, folded.total.extended);
  EXPECT_EQ(rest.orientation, folded.total.orientation);
}

TEST(FoldCounts, TablesInMemoryAreTheBytesWritten) {
  qv::testing::TempDir dir;
  const fs::path file = dir.path() / "s.pdb";
  qv::testing::writeFile(file, qv::testing::leucineHelix(0.2, 30));
  qv::TrainingSummary summary;
  const qv::TrainingCounts counts = qv::trainCounts({file.string()}, {}, summary, {});
  qv::writeCountTables(dir.path() / "tables", counts, 0.25);
  const qv::TableSet written = qv::loadTableSet(dir.path() / "tables", qv::Program::both);
  const qv::TableSet inMemory = qv::tableSetInMemory(counts, 0.25);
  ASSERT_EQ(inMemory.digests.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(inMemory.digests[i].name, written.digests[i].name);
    EXPECT_EQ(inMemory.digests[i].sha256, written.digests[i].sha256);
  }
  EXPECT_EQ(inMemory.sameDistanceCounts, written.sameDistanceCounts);
}

}  // namespace
