// Whatever cannot be written (a result, a count table, the folder for them)
// is an OutputError naming it, never an error of another kind.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "qv/error.hpp"
#include "support/count_files.hpp"
#include "writing/replaced_file.hpp"
#include "training/folder_lock.hpp"
#include "training/table_set_writer.hpp"

namespace {

TEST(FailedWrites, AreOutputErrorsNamingWhatWasNotWritten) {
  qv::testing::TempDir dir;
  // A folder below a regular file cannot be made or written into, whoever runs.
  const std::filesystem::path file = dir.path() / "plain";
  std::ofstream(file) << "not a folder\n";
  const std::filesystem::path below = file / "tables";
  const struct {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"writeText", [&] { qv::writeText(below / "a.tsv", "x\n", (below / "a.tsv").string()); }},
      {"replaceTextFile", [&] { qv::replaceTextFile(below / "a.tsv", "x\n"); }},
      {"replaceTextFiles",
       [&] {
         qv::replaceTextFiles(below, {{"a.tsv", "x\n"}});
       }},
      {"writeTableSet", [&] { qv::writeTableSet(below, qv::TableSetCells{}, {}); }},
      {"FolderLock", [&] { qv::FolderLock lock(below); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.write();
      ADD_FAILURE() << "nothing thrown";
    } catch (const qv::OutputError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not an OutputError: " << error.what();
    }
  }
}

}  // namespace
