// Runs the extended scorer as a process in a scratch working directory and
// checks its energy, the order in which it names what is wrong when several
// things are, and the records only it leaves out (what both scorers refuse
// alike is scorer_failures_test).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "support/run_program.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using testing::distanceCountText;
using testing::orientationCountText;
using testing::TempDir;
using testing::writeFile;

using ProcessResult = testing::ProgramRun;

struct AtomLine {
  const char* name;  // as written in columns 13 to 16
  double x, y, z;
};

// The atom records of one residue, numbered from 100 times its number.
std::string residueRecords(const char* record, const char* resname, int resSeq,
                           const std::vector<AtomLine>& atoms) {
  std::string text;
  int serial = 100 * resSeq;
  for (const AtomLine& a : atoms)
    text += testing::atomRecord(record, ++serial, a.name, resname, 'A', resSeq, a.x, a.y, a.z);
  return text;
}

// A VAL and a LEU. Only the side chains are close: VAL's CB, CG1, CG2 at
// z = 20 and LEU's CG, CD1, CD2 at z = 24 (within 6 A of each other), every
// other cross-residue pair is more than 20 A apart. So the distance sum
// scores exactly the 3 x 3 side-chain pairs. Block reference atoms: VAL C
// (0,0,0), CA (1,0,0), CB (0,0,20); LEU C (0,0,100), CA (1,0,100), CG
// (0,3,24). Only the two side-chain blocks lie within 3 to 10 A: parallel
// planes with u = (0,3,4), bin 104*8 + 4*20 + 1 = 913 for (VAL, LEU) and
// 104*20 + 4*8 + 1 = 2113 for (LEU, VAL).
const std::string kValine = residueRecords("ATOM", "VAL", 1,
                                           {{" N", -1, 0, 0},
                                            {" CA", 1, 0, 0},
                                            {" C", 0, 0, 0},
                                            {" O", 0, 1, 0},
                                            {" CB", 0, 0, 20},
                                            {" CG1", 1, 0, 20},
                                            {" CG2", 0, 1, 20}});
const std::string kLeucine = residueRecords("ATOM", "LEU", 2,
                                            {{" N", -1, 0, 100},
                                             {" CA", 1, 0, 100},
                                             {" C", 0, 0, 100},
                                             {" O", 0, 1, 100},
                                             {" CB", 0, 1, 101},
                                             {" CG", 0, 3, 24},
                                             {" CD1", 1, 3, 24},
                                             {" CD2", 0, 4, 24}});
constexpr int kSideChainAtomPairs = 9;
constexpr int kValineSide = 0, kLeucineSide = 2;  // side-chain block types
constexpr int kValineFirstBin = 913, kLeucineFirstBin = 2113;

std::string resultLine(double value) {
  char line[100];
  std::snprintf(line, sizeof line, "QV potential = %15.6f kcal/mol\n", value);
  return line;
}

class CalQVSCB4 : public ::testing::Test {
 protected:
  // The count files are tens of megabytes: written once, linked into each
  // test's working directory.
  static void SetUpTestSuite() {
    files_ = new TempDir();
    auto zero = [](int, int, int) -> std::int64_t { return 0; };
    writeFile(files_->path() / "qv-zero.dat", distanceCountText(zero));
    const std::string scbZero = orientationCountText(zero);
    writeFile(files_->path() / "scb-zero.dat", scbZero);
    // Field k of row j of section x is the count of first type k, second type j.
    writeFile(files_->path() / "scb-sides.dat", orientationCountText([](int k, int j, int x) -> std::int64_t {
                if (k == kValineSide && j == kLeucineSide)
                  return x == kValineFirstBin ? 10 : x == 0 ? 990 : 0;
                if (k == kLeucineSide && j == kValineSide)
                  return x == kLeucineFirstBin ? 30 : x == 0 ? 970 : 0;
                return 0;
              }));
    // Section 7, row 3 (line 22 * 7 + 5 = 159), field 3 holds no number.
    writeFile(files_->path() / "scb-bad.dat", spoilt(scbZero, 159));
    // Block 0, line 4, field 3.
    writeFile(files_->path() / "qv-bad.dat", spoilt(distanceCountText(zero), 4));
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }

  // `text` with field 3 of line `lineNumber` holding no number.
  static std::string spoilt(std::string text, int lineNumber) {
    std::size_t pos = 0;
    for (int line = 1; line < lineNumber; ++line) pos = text.find('\n', pos) + 1;
    text.replace(pos + 20, 10, "      x12 ");
    return text;
  }

  // Links a suite file into the working directory under `name`.
  void provide(const char* suiteFile, const char* name) {
    fs::create_symlink(files_->path() / suiteFile, dir_.path() / name);
  }
  ProcessResult score(const std::string& structure, std::vector<std::string> args = {"pro.pdb"}) {
    writeFile(dir_.path() / "pro.pdb", structure);
    return testing::runScorerBothWays(QV_CALQVSCB4_PATH, args, dir_.path());
  }

  static TempDir* files_;
  TempDir dir_;
};

TempDir* CalQVSCB4::files_ = nullptr;

// Where a count file should be: a FIFO (which blocks whoever opens it for
// reading until a writer comes) or a folder.
const char* const kFifo = "(a FIFO)";
const char* const kFolder = "(a folder)";

// Several things wrong: the message is the first in the order of a run,
// structure, qv.dat, scb.dat, whichever thread meets it first; and records
// this scorer alone leaves out.
TEST_F(CalQVSCB4, TheFirstFailureInRunOrderIsTheMessage) {
  struct Case {
    const char* label;
    const char* qv;   // suite file linked as qv.dat, kFifo, kFolder, or nullptr
    const char* scb;  // the same for scb.dat
    std::string structure;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string hetatmOnly = residueRecords("HETATM", "VAL", 1, {{" N", 0, 0, 0}, {" CA", 1.5, 0, 0}});
  const std::string protein = kValine + kLeucine;
  const std::string kBadDistance = "Malformed count file qv.dat, line 4: field 3 holds no integer\n";
  const std::string kBadOrientation = "Malformed count file scb.dat, line 159: field 3 holds no integer\n";
  const Case cases[] = {
      {"HETATM records only",
       "qv-zero.dat",
       "scb-zero.dat",
       hetatmOnly,
       {"pro.pdb"},
       "No atoms read from PDB file\n"},
      {"structure missing, both count files malformed",
       "qv-bad.dat",
       "scb-bad.dat",
       protein,
       {"absent.pdb"},
       "Unable to open input file: absent.pdb\n"},
      {"both count files malformed", "qv-bad.dat", "scb-bad.dat", protein, {"pro.pdb"}, kBadDistance},
      {"distance counts malformed, orientation counts missing",
       "qv-bad.dat",
       nullptr,
       protein,
       {"pro.pdb"},
       kBadDistance},
      {"orientation counts malformed", "qv-zero.dat", "scb-bad.dat", protein, {"pro.pdb"}, kBadOrientation},
      {"distance counts malformed, orientation counts a FIFO",
       "qv-bad.dat",
       kFifo,
       protein,
       {"pro.pdb"},
       kBadDistance},
      {"distance counts malformed, orientation counts a folder",
       "qv-bad.dat",
       kFolder,
       protein,
       {"pro.pdb"},
       kBadDistance},
      {"distance counts a folder, orientation counts malformed",
       kFolder,
       "scb-bad.dat",
       protein,
       {"pro.pdb"},
       "Unable to open input file: qv.dat\n"},
  };
  const auto place = [](const char* what, const fs::path& at) {
    if (what == kFifo)
      ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
    else if (what == kFolder)
      fs::create_directory(at);
    else if (what)
      fs::create_symlink(files_->path() / what, at);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    place(c.qv, dir.path() / "qv.dat");
    place(c.scb, dir.path() / "scb.dat");
    writeFile(dir.path() / "pro.pdb", c.structure);
    // A run that waits on a FIFO is killed and fails its case instead of
    // stalling the suite; a refusal takes well under a second.
    const ProcessResult r =
        testing::runScorerBothWays(QV_CALQVSCB4_PATH, c.args, dir.path(), std::chrono::seconds(120));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CalQVSCB4, WithoutCountsEveryPairScoresTheEmptyBinValue) {
  provide("qv-zero.dat", "qv.dat");
  provide("scb-zero.dat", "scb.dat");
  // Empty distance bins give 10.0 per atom pair, empty orientation bins 2.0
  // per ordered block pair: 9 * 10 + 0.1 * (2 * 2.0).
  const ProcessResult r = score(kValine + kLeucine);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "QV potential =       90.400000 kcal/mol\n");
  EXPECT_EQ(r.out, resultLine(kSideChainAtomPairs * 10.0 + 0.1 * (2.0 + 2.0)));
}

TEST_F(CalQVSCB4, SingleResidueScoresZero) {
  provide("qv-zero.dat", "qv.dat");
  provide("scb-zero.dat", "scb.dat");
  // One residue: no atom pair across residues, and its block reference
  // atoms are 1 A or about 20 A apart, outside the window.
  const ProcessResult r = score(kValine);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "QV potential =        0.000000 kcal/mol\n");
}

TEST_F(CalQVSCB4, OrientationTermReadsCountsOfFirstTypeThenSecondType) {
  provide("qv-zero.dat", "qv.dat");
  provide("scb-sides.dat", "scb.dat");
  // Both bins have direction bins 8 and 20, each weighted 0.022876587736527412.
  // (VAL, LEU): count 10 of 1000 in bin 913; (LEU, VAL): 30 of 1000 in bin 2113.
  const double w = 0.022876587736527412;
  const double e = (1000.0 * w) * w;
  const double valineFirst = -std::log((10 + 0.1) * 4 / e);
  const double leucineFirst = -std::log((30 + 0.1) * 4 / e);
  const double expected = kSideChainAtomPairs * 10.0 + 0.1 * (valineFirst + leucineFirst);
  const ProcessResult r = score(kValine + kLeucine);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, resultLine(expected));
  EXPECT_NEAR(expected, 89.02153, 1e-5);
}

}  // namespace
}  // namespace qv
