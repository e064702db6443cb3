// Where the tools find the count tables, and what they say when no place
// holds them.
#include "scoring/table_search.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/count_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::writeFile;

// The expected error texts list missing tables in this order, as in "(no qv.dat, scb.dat)", so
// reordering these names means changing the message checks too.
const std::vector<std::string> kExtended = {"qv.dat", "scb.dat"};

TEST(TableSearch, FirstPlaceHoldingEveryNeededTableWins) {
  // `partial` gets qv.dat alone, so whether it qualifies depends on the tables asked for. `full`
  // and `later` get the same two files, so just their order in the list can decide between them.
  TempDir partial, full, later;
  writeFile(partial.path() / "qv.dat", "");
  for (const TempDir* dir : {&full, &later}) {
    writeFile(dir->path() / "qv.dat", "");
    writeFile(dir->path() / "scb.dat", "");
  }
  const std::vector<qv::SearchPlace> places = {{"installed data folder", partial.path()},
                                               {"working directory", full.path()},
                                               {"source tree", later.path()}};
  // With both tables needed, `partial` is passed over for its missing scb.dat and `full` wins,
  // although `later` would do as well.
  EXPECT_EQ(qv::findTableFolder(places, kExtended).folder, full.path());
  EXPECT_EQ(qv::findTableFolder(places, kExtended).what, "working directory");
  // Asking for qv.dat alone makes the first place good enough, so the answer moves from `full` to
  // `partial`.
  EXPECT_EQ(qv::findTableFolder(places, {"qv.dat"}).folder, partial.path());
}

// A folder the user names is never passed over for another that holds tables.
TEST(TableSearch, NamedFolderMustHoldTheTables) {
  TempDir partial, full;
  writeFile(partial.path() / "scb.dat", "");
  writeFile(full.path() / "qv.dat", "");
  writeFile(full.path() / "scb.dat", "");
  for (const std::string how : {"--data", "QV_DATA"})
    for (const fs::path& named : {partial.path(), fs::path("/nonexistent/tables")}) {
      // The third member marks the place as named. The working directory behind it does hold both
      // tables, so a search that fell through to it would succeed and reach the FAIL below.
      const std::vector<qv::SearchPlace> places = {{how, named, true}, {"working directory", full.path()}};
      try {
        qv::findTableFolder(places, kExtended);
        // FAIL records the failure and returns from the whole test, so the remaining combinations
        // do not run after it.
        FAIL() << how << " " << named << " does not hold the tables";
      } catch (const qv::TableError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(how + " " + named.string()), std::string::npos) << message;
        EXPECT_NE(message.find("qv.dat"), std::string::npos) << message;
        // The message must not mention the other folder, since the search had no business looking
        // there.
        EXPECT_EQ(message.find(full.path().string()), std::string::npos) << message;
      }
    }
  // A table that is there but is no file is named for what it is.
  TempDir odd;
  fs::create_directory(odd.path() / "qv.dat");
  // An ASSERT, because without the FIFO the scb.dat check below would fail for a reason unrelated
  // to the search.
  ASSERT_EQ(::mkfifo((odd.path() / "scb.dat").c_str(), 0600), 0);
  try {
    qv::findTableFolder({{"--data", odd.path(), true}}, kExtended);
    FAIL() << "a folder and a FIFO taken for tables";
  } catch (const qv::TableError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("qv.dat (a directory)"), std::string::npos) << message;
    EXPECT_NE(message.find("scb.dat (not a regular file)"), std::string::npos) << message;
  }
}

TEST(TableSearch, NoPlaceHoldingThemListsEveryPlaceSearched) {
  TempDir partial, empty;
  writeFile(partial.path() / "scb.dat", "");
  // The last place has no folder at all. It must still be listed, as "(not set)", and not dropped
  // from the message.
  const std::vector<qv::SearchPlace> places = {{"installed data folder", partial.path()},
                                               {"working directory", empty.path()},
                                               {"source tree", std::nullopt}};
  try {
    qv::findTableFolder(places, kExtended);
    FAIL() << "no folder holds the tables";
  } catch (const qv::TableError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\n'), std::string::npos);
    for (const std::string& part : std::vector<std::string>{
             "qv.dat, scb.dat", "installed data folder " + partial.path().string() + " (no qv.dat)",
             "working directory " + empty.path().string() + " (no qv.dat, scb.dat)", "source tree (not set)"})
      EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
  }
}

TEST(TableSearch, NamedFolderIsTheOnlyPlaceOtherwiseInstallThenWorkingDirectory) {
  ::setenv("QV_DATA", "/from/environment", 1);
  // The variable is set during this call too, so a single result naming /from/option shows that
  // the option wins over the environment.
  const auto fromOption = qv::tableSearchPlaces(fs::path("/from/option"));
  const auto fromEnvironment = qv::tableSearchPlaces(std::nullopt);
  ::setenv("QV_DATA", "", 1);
  // QV_DATA is set but empty here and must count as not set. The three lists are built before the
  // first check, so an ASSERT that returns early cannot leave the variable set for later tests.
  const auto searched = qv::tableSearchPlaces(std::nullopt);
  ::unsetenv("QV_DATA");
  ASSERT_EQ(fromOption.size(), 1u);
  EXPECT_EQ(fromOption[0].folder, fs::path("/from/option"));
  EXPECT_TRUE(fromOption[0].named);
  ASSERT_EQ(fromEnvironment.size(), 1u);
  EXPECT_EQ(fromEnvironment[0].folder, fs::path("/from/environment"));
  EXPECT_TRUE(fromEnvironment[0].named);
  // A lower bound, since further places may follow; it also guards the two indexed checks below.
  ASSERT_GE(searched.size(), 2u);
  EXPECT_EQ(searched[0].folder, qv::installedTableFolder());
  EXPECT_EQ(searched[1].folder, fs::current_path());
  for (const qv::SearchPlace& place : searched) EXPECT_FALSE(place.named);
}

}  // namespace
