// The basic scorer run as a process: its output, messages and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/run_program.hpp"

namespace {

namespace fs = std::filesystem;
using qv::testing::readFile;
using qv::testing::TempDir;
using qv::testing::writeFile;

const std::string kUsage = "QV potential calculation:\nUsage: ./calQV pro.pdb\n";

using Outcome = qv::testing::ProgramRun;

// Runs calQV in one thread and in two: both runs must end alike, down to
// the bytes of their output and messages.
// A run that outlasts `timeout` is killed and fails.
Outcome runCalQV(const std::vector<std::string>& args, const fs::path& cwd,
                 std::chrono::seconds timeout = std::chrono::seconds(900)) {
  const auto runIn = [&](const char* threads) {
    return qv::testing::runProgram(QV_CALQV_PATH, args, cwd, "", timeout,
                                   {std::string("QV_SCORER_THREADS=") + threads});
  };
  const Outcome one = runIn("1"), two = runIn("2");
  EXPECT_FALSE(one.timedOut || two.timedOut);
  EXPECT_EQ(one.status, two.status);
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(one.err, two.err);
  return one;
}

// One record line in the fixed columns of the structure file.
std::string record(const char* name, int serial, const char* atomname, const char* resname, int resseq,
                   double x, double y, double z) {
  char line[128];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s %-3s A%4d    %8.3f%8.3f%8.3f%6.2f%6.2f\n", name, serial,
                atomname, resname, resseq, x, y, z, 1.0, 20.0);
  return line;
}

// Two residues: ALA 1 (N, CB) and GLY `second` (CA), 3.2 A from the CB along x.
std::string twoResidues(const char* name, int first, int second) {
  return record(name, 1, " N", "ALA", first, 0.0, 1.0, 0.0) +
         record(name, 2, " CB", "ALA", first, 0.0, 0.0, 0.0) +
         record(name, 3, " CA", "GLY", second, 3.2, 0.0, 0.0) + "END\n";
}

// Counts only for ALA CB (type 5) with GLY CA (type 37): 3 + 1 in bin 6
// (3.2 A), 2 in the last bin.
std::int64_t tinyCounts(int k, int j, int b) {
  if (k == 5 && j == 37) return b == 6 ? 3 : b == 30 ? 2 : 0;
  if (k == 37 && j == 5) return b == 6 ? 1 : 0;
  return 0;
}

class CalQVProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { counts_ = new std::string(qv::testing::distanceCountText(tinyCounts)); }
  static void TearDownTestSuite() {
    delete counts_;
    counts_ = nullptr;
  }

  void writeCounts() { writeFile(work_.path() / "data.dat", *counts_); }
  std::string structure(const std::string& text, const std::string& name = "pro.pdb") {
    writeFile(work_.path() / name, text);
    return name;
  }
  Outcome run(const std::vector<std::string>& args,
              std::chrono::seconds timeout = std::chrono::seconds(900)) {
    return runCalQV(args, work_.path(), timeout);
  }

  static void expectFailure(const Outcome& outcome, const std::string& message) {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, message);
  }

  static std::string* counts_;
  TempDir work_;
};

std::string* CalQVProgram::counts_ = nullptr;

TEST_F(CalQVProgram, UsageUnlessExactlyOneArgument) {
  const std::string pdb = structure(twoResidues("ATOM", 1, 2));
  writeCounts();
  expectFailure(run({}), kUsage);
  expectFailure(run({pdb, pdb}), kUsage);
}

TEST_F(CalQVProgram, StructureFileThatCannotBeOpened) {
  expectFailure(run({"no/such.pdb"}), "Unable to open input file: no/such.pdb\n");
}

TEST_F(CalQVProgram, NoAtomsIsReportedBeforeTheCountFileIsLookedFor) {
  for (const std::string& text :
       std::vector<std::string>{"", "REMARK nothing here\nEND\n", "ENDMDL\n" + twoResidues("ATOM", 1, 2)})
    expectFailure(run({structure(text)}), "No atoms read from PDB file\n");
}

TEST_F(CalQVProgram, MissingCountFile) {
  expectFailure(run({structure(twoResidues("ATOM", 1, 2))}), "Unable to open input file: data.dat\n");
}

// A FIFO would block the open until a writer came, a folder would open and
// read as empty: neither is a count file. A hang fails within two minutes.
TEST_F(CalQVProgram, CountFileThatIsNotARegularFileCannotBeOpened) {
  const std::string pdb = structure(twoResidues("ATOM", 1, 2));
  const fs::path counts = work_.path() / "data.dat";
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    if (fifo)
      ASSERT_EQ(::mkfifo(counts.c_str(), 0600), 0);
    else
      fs::create_directory(counts);
    expectFailure(run({pdb}, std::chrono::seconds(120)), "Unable to open input file: data.dat\n");
    fs::remove(counts);
  }
}

TEST_F(CalQVProgram, MalformedCountFileGivesOneLine) {
  const std::string pdb = structure(twoResidues("ATOM", 1, 2));
  for (const std::string& text :
       std::vector<std::string>{"bin 0\n" + std::string(9, ' ') + "-1\n", std::string("bin 0\n"),
                                std::string(*counts_).replace(1000, 10, "       abc")}) {
    writeFile(work_.path() / "data.dat", text);
    const Outcome result = run({pdb});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("data.dat"), std::string::npos) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_TRUE(result.err.ends_with('\n')) << result.err;
  }
}

// Nres = 2. Pairs in list order: ALA N with GLY CA (no counts: 10.0), then
// ALA CB with GLY CA at 3.2 A, bin 6: N = 4, L = 2.
std::string expectedLine() {
  const auto refstate = [](int b) {
    const double r = 0.5 * b + 0.25;
    return r * r * std::exp(-1.5 * r * r / 460.0);
  };
  const double kbp = -std::log(((4.0 * refstate(30)) / 2.0) / refstate(6));
  double energy = 0.0;
  energy += 10.0;
  energy += kbp;
  char line[128];
  std::snprintf(line, sizeof line, "QV potential = %15.6f kcal/mol\n", energy);
  return line;
}

TEST_F(CalQVProgram, PrintsTheEnergyOfATwoResidueStructure) {
  writeCounts();
  const std::string expected = expectedLine();
  ASSERT_EQ(expected, "QV potential =        6.938917 kcal/mol\n");
  for (const char* name : {"ATOM", "HETATM"}) {
    const Outcome result = run({structure(twoResidues(name, 1, 2))});
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.out, expected) << name;
    EXPECT_EQ(result.err, "") << name;
  }
}

// First residue numbered 0: Nres = 1, so the reference state is zero, yet the
// two residue keys differ and the pair reads a potential of 0/0.
TEST_F(CalQVProgram, RefusesAnEnergyThatIsNotANumber) {
  writeCounts();
  const Outcome result = run({structure(twoResidues("ATOM", 0, 5))});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// A result line that cannot be written is no success.
TEST_F(CalQVProgram, AResultThatCannotBeWrittenIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  writeCounts();
  const Outcome result = qv::testing::runProgram(QV_CALQV_PATH, {structure(twoResidues("ATOM", 1, 2))},
                                                 work_.path(), "/dev/full");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Unable to write the result to standard output\n");
}

}  // namespace
