// The basic scorer run as a process: its energy to the printed digit, and the
// failures only it has (what both scorers refuse alike is scorer_failures_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"

namespace {

using qv::testing::TempDir;
using qv::testing::writeFile;

using Outcome = qv::testing::ProgramRun;

// Two residues: ALA 1 (N, CB) and GLY `second` (CA), 3.2 A from the CB along x.
std::string twoResidues(const char* name, int first, int second) {
  using qv::testing::atomRecord;
  return atomRecord(name, 1, " N", "ALA", 'A', first, 0.0, 1.0, 0.0) +
         atomRecord(name, 2, " CB", "ALA", 'A', first, 0.0, 0.0, 0.0) +
         atomRecord(name, 3, " CA", "GLY", 'A', second, 3.2, 0.0, 0.0) + "END\n";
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
  Outcome run(const std::vector<std::string>& args) {
    return qv::testing::runScorerBothWays(QV_CALQV_PATH, args, work_.path());
  }

  static std::string* counts_;
  TempDir work_;
};

std::string* CalQVProgram::counts_ = nullptr;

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

}  // namespace
