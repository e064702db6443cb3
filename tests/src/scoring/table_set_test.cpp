// Loading a folder's count tables for the library and the tool.
#include "scoring/table_set.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/count_lines.hpp"
#include "support/count_files.hpp"
#include "support/table_folder.hpp"

namespace {

namespace fs = std::filesystem;

// What loading every table of `folder` throws; empty when it loads.
std::string refusal(const fs::path& folder) {
  try {
    qv::loadTableSet(folder, qv::Program::both);
  } catch (const qv::TableError& error) {
    return error.what();
  }
  return "";
}

// A FIFO where a table should be would block the load in opening it until a
// writer came; a folder would open and read as empty. Either is refused by
// its name before anything is read. Each load runs in a child process with
// an alarm, so that one that waits on the FIFO fails instead of hanging.
TEST(TableSet, ATableThatIsNotARegularFileCannotBeOpened) {
  for (const char* name : {"data.dat", "qv.dat", "scb.dat"})
    for (const bool fifo : {true, false}) {
      SCOPED_TRACE(std::string(name) + (fifo ? " a FIFO" : " a folder"));
      qv::testing::TempDir dir;
      for (const char* table : {"data.dat", "qv.dat", "scb.dat"})
        if (std::string(table) != name)
          fs::create_symlink(qv::testing::tableFolder() / table, dir.path() / table);
      const fs::path odd = dir.path() / name;
      if (fifo)
        ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
      else
        fs::create_directory(odd);
      const std::string expected = "Unable to open input file: " + odd.string();
      EXPECT_EXIT(
          {
            ::alarm(120);
            std::_Exit(refusal(dir.path()) == expected ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
