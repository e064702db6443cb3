// What the executables ask of their installation and machine: input files
// read as every input is, where the tables are, the threads of a batch.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/batch_threads.hpp"
#include "host/data_folders.hpp"
#include "host/input_file.hpp"

namespace {

namespace fs = std::filesystem;

// Inputs read as qv reads them: only a regular file, a FIFO refused
// without waiting on it; where the tables are; the threads of a batch.
TEST(Host, InputFilesDataFoldersAndThreadsAreTheTools) {
  const fs::path folder = fs::temp_directory_path() / ("qv_host_inputs_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "list.txt") << "a.pdb\nb.pdb\n";
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    bool read;
    std::string text, why;
  };
  for (const Case& c :
       {Case{folder / "list.txt", true, "a.pdb\nb.pdb\n", ""},
        Case{folder / "missing.txt", false, "", "No such file or directory"},
        Case{folder, false, "", "is a directory"}, Case{folder / "fifo", false, "", "not a regular file"}}) {
    std::string text = "left over", why;
    EXPECT_EQ(qv::readInputFile(c.path.string(), text, why), c.read) << c.path;
    if (c.read) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(why, c.why) << c.path;
  }
  fs::remove_all(folder);

  EXPECT_EQ(fs::path(qv::installedDataFolder()).lexically_normal().filename(), "qv");
  EXPECT_EQ(fs::path(qv::installedDataFolder()).lexically_normal().parent_path().filename(), "share");
  if (const std::optional<std::string> source = qv::sourceDataFolder()) {
    EXPECT_TRUE(fs::equivalent(*source, fs::path(__FILE__).parent_path() / "../../../data")) << *source;
  }

  // A CPU affinity mask, as a batch scheduler sets one, bounds the threads.
  cpu_set_t all, one;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(qv::defaultThreads(), static_cast<std::size_t>(CPU_COUNT(&all)));
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(qv::defaultThreads(), 1u);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
