// What a batch run scores: inputs expanded in order, and shards that share a
// list out among machines.
#include "cli/input_list.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "qv/error.hpp"
#include "support/count_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::writeFile;

TEST(InputList, ExpandsFilesFoldersListsAndStandardInputInOrder) {
  TempDir dir;
  const fs::path& d = dir.path();
  fs::create_directories(d / "set" / "deeper");
  for (const char* name :
       {"set/b.pdb", "set/a.CIF.gz", "set/deeper/c.ent", "set/labels.tsv", "set/notes.pdb.txt"})
    writeFile(d / name, "");
  // Each line is a path as it stands, spaces and NUL and all, but its end;
  // only an empty line or one that starts with # is no path.
  using namespace std::string_literals;
  writeFile(d / "list.txt",
            "# models\n\n  first.pdb  \nsecond.cif\r\n\tthird.pdb\n # not a comment\nnul\0.pdb\nlast.pdb"s);
  int reads = 0;
  const auto standardInput = [&reads] { return ++reads == 1 ? "from-stdin.pdb\n" : ""; };

  const std::vector<std::string> paths = qv::expandInputs(
      {"missing.pdb", (d / "set").string(), "@" + (d / "list.txt").string(), "-"}, standardInput);
  const std::vector<std::string> expected = {"missing.pdb",
                                             (d / "set" / "a.CIF.gz").string(),
                                             (d / "set" / "b.pdb").string(),
                                             (d / "set" / "deeper" / "c.ent").string(),
                                             "  first.pdb  ",
                                             "second.cif",
                                             "\tthird.pdb",
                                             " # not a comment",
                                             "nul\0.pdb"s,
                                             "last.pdb",
                                             "from-stdin.pdb"};
  EXPECT_EQ(paths, expected);
  // Standard input is read only when "-" asks for it.
  qv::expandInputs({"missing.pdb"}, standardInput);
  EXPECT_EQ(reads, 1);
}

// Refused with the reason, and a FIFO never waited on.
TEST(InputList, UnreadableListFileIsRefused) {
  qv::testing::TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder");
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  // Opening a FIFO to read would wait for a writer: a hang ends the test.
  ::alarm(120);
  const std::pair<std::string, std::string> cases[] = {
      {"/nonexistent/list", "No such file or directory"},
      {(dir.path() / "folder").string(), "is a directory"},
      {(dir.path() / "fifo").string(), "not a regular file; give - to read paths from standard input"}};
  for (const auto& [list, why] : cases) {
    try {
      qv::expandInputs({"@" + list}, [] { return std::string(); });
      ADD_FAILURE() << "accepted " << list;
    } catch (const qv::InputError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to open list file: " + list + " (" + why + ")");
    }
  }
  ::alarm(0);
}

TEST(Shard, ParsesKOfNAndRefusesTheRest) {
  const qv::Shard shard = qv::parseShard("3/10");
  EXPECT_EQ(shard.index, 3u);
  EXPECT_EQ(shard.count, 10u);
  // Covers missing parts, an index of 0 or above the count, a count of 0, and stray characters.
  for (const char* bad : {"", "3", "0/4", "5/4", "1/0", "a/4", "1/4x", "-1/4", "1//4"})
    EXPECT_THROW(qv::parseShard(bad), qv::Error) << bad;
}

// Walks the shards in order. Each must begin where the one before ended and the last must end at
// the item count, so no item is lost or repeated.
TEST(Shard, SlicesCoverEveryItemExactlyOnceInEqualShares) {
  for (const std::size_t items : {0u, 1u, 7u, 10u, 101u, 1000u})
    for (const std::size_t count : {1u, 2u, 3u, 7u, 16u}) {
      SCOPED_TRACE(std::to_string(items) + " items in " + std::to_string(count) + " shards");
      // The extremes start at the far ends of their range, so the first shard sets both.
      std::size_t next = 0, smallest = items, largest = 0;
      for (std::size_t k = 1; k <= count; ++k) {
        const auto [begin, end] = qv::shardRange(items, {k, count});
        EXPECT_EQ(begin, next);  // consecutive, no gap, no overlap
        ASSERT_LE(begin, end);
        smallest = std::min(smallest, end - begin);
        largest = std::max(largest, end - begin);
        next = end;
      }
      EXPECT_EQ(next, items);
      // 10 items in 3 shards must split into two of 3 and one of 4. With 1 item in 16 shards, 15
      // ranges are empty, which is valid.
      EXPECT_LE(largest - smallest, 1u);
    }
}

}  // namespace
