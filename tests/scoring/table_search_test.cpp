// Where the tools find the count tables, and what they say when no place
// holds them.
#include "scoring/table_search.hpp"

#include <gtest/gtest.h>

#include "support/count_files.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::writeFile;

const std::vector<std::string> kExtended = {"qv.dat", "scb.dat"};

TEST(TableSearch, FirstPlaceHoldingEveryNeededTableWins) {
  TempDir partial, full, later;
  // Empty files are enough, because the search goes by whether a table is there and not by what it
  // holds.
  writeFile(partial.path() / "qv.dat", "");
  for (const TempDir* dir : {&full, &later}) {
    writeFile(dir->path() / "qv.dat", "");
    writeFile(dir->path() / "scb.dat", "");
  }
  // The unset place is passed over, and the second lacks scb.dat, so the third wins. The fourth is
  // just as complete and shows that order decides.
  const std::vector<qv::SearchPlace> places = {{"--data", std::nullopt},
                                               {"QV_DATA", partial.path()},
                                               {"installed data folder", full.path()},
                                               {"working directory", later.path()}};
  EXPECT_EQ(qv::findTableFolder(places, kExtended), full.path());
  // Which folder wins depends on the tables asked for: with qv.dat alone, the incomplete folder
  // earlier in the list is good enough.
  EXPECT_EQ(qv::findTableFolder(places, {"qv.dat"}), partial.path());
}

TEST(TableSearch, NoPlaceHoldingThemListsEveryPlaceSearched) {
  TempDir partial, empty;
  writeFile(partial.path() / "scb.dat", "");
  const std::vector<qv::SearchPlace> places = {{"--data", partial.path()},
                                               {"QV_DATA", std::nullopt},
                                               {"installed data folder", empty.path()},
                                               {"working directory", empty.path()}};
  try {
    // The result is dropped because the call has to throw; reaching the next line is the failure.
    qv::findTableFolder(places, kExtended);
    FAIL() << "no folder holds the tables";
  } catch (const qv::TableSearchError& error) {
    const std::string message = error.what();
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // Each place is reported with just the tables it lacks: the first folder has scb.dat, so only
    // qv.dat is named there, while the empty one lacks both.
    for (const std::string& part : std::vector<std::string>{
             "qv.dat, scb.dat", "--data " + partial.path().string() + " (no qv.dat)", "QV_DATA (not set)",
             "installed data folder " + empty.path().string() + " (no qv.dat, scb.dat)", "working directory"})
      EXPECT_NE(message.find(part), std::string::npos) << part << " in: " << message;
  }
}

TEST(TableSearch, PlacesFollowOptionEnvironmentInstallAndWorkingDirectory) {
  ::setenv("QV_DATA", "/from/environment", 1);
  // The variable is read during this call, so it can be unset before the checks. A failing ASSERT
  // returns early and would otherwise leave it set for later tests.
  const auto places = qv::tableSearchPlaces(fs::path("/from/option"));
  ::unsetenv("QV_DATA");
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].folder, fs::path("/from/option"));
  EXPECT_EQ(places[1].folder, fs::path("/from/environment"));
  EXPECT_EQ(places[2].folder, qv::installedTableFolder());
  EXPECT_EQ(places[3].folder, fs::current_path());
  // An unset variable keeps its slot with no folder, so the order stays fixed and the error can
  // still say it was not set.
  EXPECT_FALSE(qv::tableSearchPlaces(std::nullopt)[1].folder.has_value());
}

}  // namespace
