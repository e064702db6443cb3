// What both scorers refuse, and how: one line on standard error, nothing on
// standard output, exit status 1, alike in one thread and in two. One table
// of cases, run against each scorer with its own count files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::TempDir;
using qv::testing::writeFile;

const std::string kUsage = "QV potential calculation:\nUsage: ./calQV pro.pdb\n";

struct Scorer {
  const char* program;
  std::vector<const char*> countFiles;  // in the order a run opens them
};

const Scorer kScorers[] = {{QV_CALQV_PATH, {"data.dat"}}, {QV_CALQVSCB4_PATH, {"qv.dat", "scb.dat"}}};

// What lies where a count file should be. A FIFO would block whoever opens it
// for reading until a writer came, a folder would open and read as empty:
// neither is a count file.
enum class Placed { kCounts, kMissing, kFifo, kFolder };

class ScorerFailures : public ::testing::Test {
 protected:
  // The orientation counts are tens of megabytes: written once, linked into
  // each case's working folder.
  static void SetUpTestSuite() {
    files_ = new TempDir();
    const auto zero = [](int, int, int) -> std::int64_t { return 0; };
    writeFile(files_->path() / "data.dat", qv::testing::distanceCountText(zero));
    writeFile(files_->path() / "qv.dat", qv::testing::distanceCountText(zero));
    writeFile(files_->path() / "scb.dat", qv::testing::orientationCountText(zero));
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  static void place(Placed what, const fs::path& at) {
    switch (what) {
      case Placed::kCounts:
        fs::create_symlink(files_->path() / at.filename(), at);
        break;
      case Placed::kFifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
      case Placed::kFolder:
        fs::create_directory(at);
        break;
      case Placed::kMissing:
        break;
    }
  }

  static TempDir* files_;
};

TempDir* ScorerFailures::files_ = nullptr;

struct Case {
  std::string label;
  std::vector<std::string> args;
  std::string structure;       // written as pro.pdb
  std::vector<Placed> counts;  // one per count file of the scorer
  std::string err;
};

// Every case for `scorer`: the arguments and the structure, then each count
// file in turn missing, a FIFO or a folder while the others hold counts.
std::vector<Case> casesFor(const Scorer& scorer) {
  const std::string protein = qv::testing::leucineHelix(0.0, 3);
  const std::size_t n = scorer.countFiles.size();
  const std::vector<Placed> all(n, Placed::kCounts), none(n, Placed::kMissing);
  const std::string unableFirst = "Unable to open input file: " + std::string(scorer.countFiles[0]) + "\n";
  const std::string noAtoms = "No atoms read from PDB file\n";
  std::vector<Case> cases = {
      {"no argument", {}, protein, all, kUsage},
      {"two arguments", {"pro.pdb", "pro.pdb"}, protein, all, kUsage},
      {"structure missing", {"absent.pdb"}, protein, all, "Unable to open input file: absent.pdb\n"},
      // The structure is read first: what is wrong with it is the message,
      // whatever else is wrong.
      {"structure missing, no count files",
       {"absent.pdb"},
       protein,
       none,
       "Unable to open input file: absent.pdb\n"},
      {"empty structure, no count files", {"pro.pdb"}, "", none, noAtoms},
      {"remarks only, no count files", {"pro.pdb"}, "REMARK nothing here\nEND\n", none, noAtoms},
      // Only the atoms before the first ENDMDL are read.
      {"atoms after the first model's end", {"pro.pdb"}, "ENDMDL\n" + protein, all, noAtoms},
      {"no count files", {"pro.pdb"}, protein, none, unableFirst},
  };
  std::vector<Placed> fifos(n, Placed::kFifo);
  cases.push_back({"every count file a FIFO", {"pro.pdb"}, protein, fifos, unableFirst});
  for (std::size_t i = 0; i < n; ++i)
    for (const auto& [what, label] :
         {std::pair{Placed::kMissing, "missing"}, {Placed::kFifo, "a FIFO"}, {Placed::kFolder, "a folder"}}) {
      std::vector<Placed> counts = all;
      counts[i] = what;
      cases.push_back({std::string(scorer.countFiles[i]) + " " + label,
                       {"pro.pdb"},
                       protein,
                       counts,
                       "Unable to open input file: " + std::string(scorer.countFiles[i]) + "\n"});
    }
  return cases;
}

TEST_F(ScorerFailures, OneMessageNothingWrittenStatusOne) {
  for (const Scorer& scorer : kScorers)
    for (const Case& c : casesFor(scorer)) {
      SCOPED_TRACE(fs::path(scorer.program).filename().string() + ": " + c.label);
      TempDir dir;
      for (std::size_t i = 0; i < c.counts.size(); ++i) place(c.counts[i], dir.path() / scorer.countFiles[i]);
      writeFile(dir.path() / "pro.pdb", c.structure);
      // A run that waits on a FIFO is killed and fails its case instead of
      // stalling the suite; a refusal takes well under a second.
      const qv::testing::ProgramRun r =
          qv::testing::runScorerBothWays(scorer.program, c.args, dir.path(), std::chrono::seconds(120));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
}

// A result line that cannot be written is no success.
TEST_F(ScorerFailures, AResultThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const Scorer& scorer : kScorers) {
    SCOPED_TRACE(scorer.program);
    TempDir dir;
    for (const char* name : scorer.countFiles) place(Placed::kCounts, dir.path() / name);
    writeFile(dir.path() / "pro.pdb", qv::testing::leucineHelix(0.0, 3));
    const qv::testing::ProgramRun r =
        qv::testing::runProgram(scorer.program, {"pro.pdb"}, dir.path(), "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to write the result to standard output\n");
  }
}

}  // namespace
