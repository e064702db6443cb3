#include "orientation/orientation_potential.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/count_lines.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/block_pair_sum.hpp"
#include "orientation/orientation_counts.hpp"
#include "support/count_files.hpp"

namespace qv {
namespace {

using testing::orientationCountText;
using testing::TempDir;
using testing::writeFile;

constexpr std::size_t kTypes = 20;
constexpr std::size_t kBins = 2704;

// Direction weights of bins 0/25, 1..8/17..24 and 9..16.
constexpr double kPoleWeight = 0.06698729810778065;
constexpr double kRingWeight = 0.022876587736527412;
constexpr double kBeltWeight = 0.03125000000000001;

double weight(int k) {
  if (k == 0 || k == 25) return kPoleWeight;
  if (k >= 9 && k <= 16) return kBeltWeight;
  return kRingWeight;
}

// Energy of a bin with count n in a type pair whose counts total `total`.
double expectedEnergy(int n, int total, int bin) {
  const int s = bin / 104, l = (bin / 4) % 26;
  double e = total;
  e = e * weight(s);
  e = e * weight(l);
  return -std::log((n + 0.1) * 4 / e);
}

// Offset of the first character of line `line` (from 1) in `text`.
std::size_t lineStart(const std::string& text, long line) {
  std::size_t pos = 0;
  for (long l = 1; l < line; ++l) pos = text.find('\n', pos) + 1;
  return pos;
}

// Count line of row j in section x, counted from 1 like the reader's messages.
long countLine(int x, int j) { return 22L * x + 2 + j; }

void replaceField(std::string& text, int x, int j, int k, const std::string& field) {
  ASSERT_EQ(field.size(), 10u);
  text.replace(lineStart(text, countLine(x, j)) + 10 * k, 10, field);
}

// True when `message` says "line <n>" with nothing more to the number.
bool namesLine(const std::string& message, long n) {
  const std::string key = "line " + std::to_string(n);
  for (std::size_t at = message.find(key); at != std::string::npos; at = message.find(key, at + 1)) {
    const std::size_t end = at + key.size();
    if (end == message.size() || !std::isdigit(static_cast<unsigned char>(message[end]))) return true;
  }
  return false;
}

class OrientationCounts : public ::testing::Test {
 protected:
  // A well-formed file with every count 0, built once: 2704 sections.
  static void SetUpTestSuite() {
    zeroText_ = new std::string(orientationCountText([](int, int, int) -> std::int64_t { return 0; }));
  }
  static void TearDownTestSuite() {
    delete zeroText_;
    zeroText_ = nullptr;
  }

  OrientationCounts() { AllocateMemory(state_); }

  // Writes `text` as the count file and reads it.
  void read(const std::string& text) {
    writeFile(path(), text);
    readOrientationCounts(state_, path().string());
  }
  std::filesystem::path path() const { return dir_.path() / "scb.dat"; }

  // The message of the refusal of `text`, or "" when it was accepted.
  std::string refusal(const std::string& text) {
    try {
      read(text);
    } catch (const TableError& error) {
      return error.what();
    }
    return "";
  }

  static std::string* zeroText_;
  TempDir dir_;
  OrientationState state_;
};

std::string* OrientationCounts::zeroText_ = nullptr;

TEST_F(OrientationCounts, FieldKOfRowJInSectionXIsTheCountOfFirstTypeKSecondTypeJ) {
  // Distinct for every (k, j, x); each type pair sums to well under 2^31.
  auto code = [](int k, int j, int x) -> std::int64_t { return k + 20 * j + 400 * x; };
  read(orientationCountText(code));
  for (std::size_t k = 0; k < kTypes; ++k)
    for (std::size_t j = 0; j < kTypes; ++j)
      for (std::size_t x = 0; x < kBins; ++x)
        ASSERT_EQ(state_.numcount(k, j, x), code(k, j, x)) << k << " " << j << " " << x;
}

TEST_F(OrientationCounts, MalformedFieldsAndLinesAreRefusedNamingFileAndLine) {
  struct Case {
    const char* label;
    int x, j, k;
    const char* field;
  };
  const Case cases[] = {
      {"negative", 5, 2, 3, "        -1"},
      {"not an integer", 0, 0, 0, "       abc"},
      {"beyond 32 bits", 2703, 19, 19, "2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string text = *zeroText_;
    replaceField(text, c.x, c.j, c.k, c.field);
    const std::string message = refusal(text);
    EXPECT_NE(message.find(path().string()), std::string::npos) << message;
    EXPECT_TRUE(namesLine(message, countLine(c.x, c.j))) << message;
  }

  {
    SCOPED_TRACE("short line: 19 fields");
    std::string text = *zeroText_;
    const std::size_t start = lineStart(text, countLine(1, 7));
    text.erase(start + 190, 10);
    const std::string message = refusal(text);
    EXPECT_NE(message.find(path().string()), std::string::npos) << message;
    EXPECT_TRUE(namesLine(message, countLine(1, 7))) << message;
  }
  {
    SCOPED_TRACE("file ends early");
    // The first 71 lines: section 3 starts at line 67, its row 4 (line 72) is missing.
    const std::string text = zeroText_->substr(0, lineStart(*zeroText_, 72));
    const std::string message = refusal(text);
    EXPECT_NE(message.find(path().string()), std::string::npos) << message;
    EXPECT_TRUE(namesLine(message, 72)) << message;
  }
}

TEST_F(OrientationCounts, TypePairTotalsMustFitThirtyTwoBits) {
  // 2147483647 in one bin and 1 in another bin of the same pair.
  std::string text = *zeroText_;
  replaceField(text, 0, 7, 4, "2147483647");
  {
    std::string over = text;
    replaceField(over, 2703, 7, 4, "         1");
    const std::string message = refusal(over);
    EXPECT_NE(message.find(path().string()), std::string::npos) << message;
    EXPECT_NE(message.find("4 and 7"), std::string::npos) << message;
  }
  // The same 1 in the reverse pair (first type 7, second type 4) is another
  // total: both fit.
  replaceField(text, 0, 4, 7, "         1");
  EXPECT_EQ(refusal(text), "");
  EXPECT_EQ(state_.numcount(4, 7, 0), 2147483647);
  EXPECT_EQ(state_.numcount(7, 4, 0), 1);
}

TEST_F(OrientationCounts, MissingFileIsReportedByItsName) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  std::string message;
  try {
    readOrientationCounts(state_, "scb.dat");
  } catch (const TableError& error) {
    message = error.what();
  }
  std::filesystem::current_path(previous);
  EXPECT_EQ(message, "Unable to open input file: scb.dat");
}

class OrientationPotential : public ::testing::Test {
 protected:
  OrientationPotential() { AllocateMemory(state_); }
  OrientationState state_;
};

TEST_F(OrientationPotential, EmptyBinsGetTwoAndFilledBinsCompareWithTheExpectedCount) {
  // Type pair (3, 7): 10 in five bins, 950 in a sixth; total 1000.
  const int tens[] = {
      0,                     // s = 0, l = 0, o = 0
      3,                     // s = 0, l = 0, o = 3: the twist does not change the weight
      104 * 9 + 4 * 16 + 2,  // s = 9, l = 16
      104 * 25 + 4 * 0 + 3,  // s = 25, l = 0
      104 * 1 + 4 * 24 + 1,  // s = 1, l = 24
  };
  const int big = 104 * 12 + 4 * 12;
  for (int x : tens) state_.numcount(3, 7, x) = 10;
  state_.numcount(3, 7, big) = 950;
  BuildSCB(state_);

  for (int x : tens) EXPECT_DOUBLE_EQ(SCB(state_, 3, 7, x), expectedEnergy(10, 1000, x)) << "bin " << x;
  EXPECT_DOUBLE_EQ(SCB(state_, 3, 7, big), expectedEnergy(950, 1000, big));
  // -ln(40.4 / (1000 w(s) w(l))): about -2.2 at the poles, -3.7 in the belt.
  EXPECT_NEAR(SCB(state_, 3, 7, 0), -2.1976, 1e-4);
  EXPECT_NEAR(SCB(state_, 3, 7, 104 * 9 + 4 * 16 + 2), -3.7225, 1e-4);

  // Empty bins of the filled pair, and every bin of the untouched pairs
  // (including the reverse pair 7, 3).
  for (std::size_t a = 0; a < kTypes; ++a)
    for (std::size_t b = 0; b < kTypes; ++b)
      for (std::size_t x = 0; x < kBins; ++x) {
        if (a == 3 && b == 7 && state_.numcount(a, b, x) != 0) continue;
        ASSERT_EQ(SCB(state_, a, b, x), 2.0) << a << " " << b << " " << x;
      }
}

// Totals chosen so that (10 + 0.1) * 4 / e is within 1e-4 of 1: the energy
// is then close to 0, where its last digits show a weight that is off by a
// single unit in the last place (1/32 instead of 0.03125000000000001).
TEST_F(OrientationPotential, DirectionWeightsAreTheExactDoubles) {
  struct Case {
    std::size_t a, b;
    int bin;    // count 10
    int total;  // the rest in bin 1, which has no bearing on `bin`
  };
  const Case cases[] = {
      {0, 1, 104 * 0 + 4 * 25 + 2, 9003},     // 9003 w(0)^2 ~ 40.4
      {2, 2, 104 * 12 + 4 * 12 + 1, 41370},   // 41370 w(12)^2 ~ 40.4
      {19, 18, 104 * 20 + 4 * 3 + 0, 77196},  // 77196 w(3)^2 ~ 40.4
  };
  for (const Case& c : cases) {
    state_.numcount(c.a, c.b, c.bin) = 10;
    state_.numcount(c.a, c.b, 1) = c.total - 10;
  }
  BuildSCB(state_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bin);
    EXPECT_NEAR(SCB(state_, c.a, c.b, c.bin), 0.0, 1e-4);
    EXPECT_EQ(SCB(state_, c.a, c.b, c.bin), expectedEnergy(10, c.total, c.bin));
  }
}

// Atoms of one residue; positions chosen so that only the side-chain blocks
// of the two residues pair up.
struct AtomSpec {
  const char* name;
  double x, y, z;
};

void addResidue(AtomList& atoms, const char* resname, const std::vector<AtomSpec>& specs) {
  for (const AtomSpec& s : specs) {
    PDBAtom& atom = atoms.emplace_back();
    std::strncpy(atom.resname, resname, 7);
    std::strncpy(atom.atomname, s.name, 7);
    atom.x = s.x;
    atom.y = s.y;
    atom.z = s.z;
  }
}

// A VAL whose block reference atoms are C (0,0,0), CA (1,0,0) and CB
// (0,0,20): 1 and about 20 A apart, so its blocks never pair with each other.
void addFirstValine(AtomList& atoms) {
  addResidue(atoms, "VAL ",
             {{"N   ", -1, 0, 0},
              {"CA  ", 1, 0, 0},
              {"C   ", 0, 0, 0},
              {"O   ", 0, 1, 0},
              {"CB  ", 0, 0, 20},
              {"CG1 ", 1, 0, 20},
              {"CG2 ", 0, 1, 20}});
}

// SCB filled with distinct whole numbers, so any sum is exact and tells which
// entries it took.
double code(std::size_t a, std::size_t b, std::size_t x) { return a * 100000.0 + b * 3000.0 + x; }

TEST_F(OrientationPotential, BlocksWithoutABinLeaveTheSumAlone) {
  for (std::size_t x = 0; x < kBins; ++x) state_.numcount(0, 0, x) = 1;
  BuildSCB(state_);

  AtomList none;
  AtomList alanine;
  addResidue(alanine, "ALA ", {{"N   ", 0, 0, 0}, {"CA  ", 4, 0, 0}, {"C   ", 8, 0, 0}, {"O   ", 8, 4, 0}});
  AtomList valine;
  addFirstValine(valine);
  for (const AtomList* atoms : {&none, &alanine, &valine}) {
    state_.SCBP = 0.0;
    calSCB(state_, *atoms);
    EXPECT_EQ(state_.SCBP, 0.0) << atoms->size() << " atoms";
    const auto blocks = AssembleBlocks(*atoms);
    EXPECT_EQ(sumBlockPairs(blocks, code, 0.0), 0.0);
    EXPECT_EQ(sumBlockPairsPlain(blocks, code, 0.0), 0.0);
  }
}

// Two residues whose side-chain blocks are parallel planes 5 A apart, offset
// by (0,3,4): the pair (first, second) has bin 104*8 + 4*20 + 1 = 913 and the
// reverse pair 104*20 + 4*8 + 1 = 2113 (derived by hand in the bin tests).
// No other block pair lies within 3 to 10 A.
TEST_F(OrientationPotential, EachOrderOfAPairReadsItsOwnTypesAndBin) {
  struct Case {
    const char* resname;
    std::vector<AtomSpec> sideChain;
    std::size_t type;
  };
  const Case cases[] = {
      // Same type: the two orders read SCB(0, 0, .) at swapped bins.
      {"VAL ", {{"CB  ", 0, 3, 24}, {"CG1 ", 1, 3, 24}, {"CG2 ", 0, 4, 24}}, 0},
      // LEU's block is CG, CD1, CD2; its CB sits with the main chain.
      {"LEU ", {{"CB  ", 0, 1, 101}, {"CG  ", 0, 3, 24}, {"CD1 ", 1, 3, 24}, {"CD2 ", 0, 4, 24}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resname);
    AtomList atoms;
    addFirstValine(atoms);
    addResidue(atoms, c.resname,
               {{"N   ", -1, 0, 100}, {"CA  ", 1, 0, 100}, {"C   ", 0, 0, 100}, {"O   ", 0, 1, 100}});
    addResidue(atoms, c.resname, c.sideChain);
    ASSERT_EQ(AssembleBlocks(atoms).size(), 6u);

    // The sum adds to what is there.
    const double expected = 0.5 + code(0, c.type, 913) + code(c.type, 0, 2113);
    const auto blocks = AssembleBlocks(atoms);
    EXPECT_EQ(sumBlockPairs(blocks, code, 0.5), expected);
    EXPECT_EQ(sumBlockPairsPlain(blocks, code, 0.5), expected);

    // calSCB reads the potential at the same entries: counts in only those
    // two bins of only those two type pairs.
    OrientationState counted;
    AllocateMemory(counted);
    counted.numcount(0, c.type, 913) = 30;
    counted.numcount(c.type, 0, 2113) += 50;
    BuildSCB(counted);
    counted.SCBP = 0.5;
    calSCB(counted, atoms);
    EXPECT_EQ(counted.SCBP, 0.5 + SCB(counted, 0, c.type, 913) + SCB(counted, c.type, 0, 2113));
    EXPECT_NE(SCB(counted, 0, c.type, 913), 2.0);
  }
}

// A folded chain of 400 residues, so that blocks span many runs and lie at
// every distance: the fast sum must visit the same pairs in the same order
// as the plain one. Potential values with a fractional part make the order
// of additions show in the last digits.
TEST(OrientationSum, FastSumEqualsThePlainSumOnALongFoldedChain) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> step(-1.0, 1.0);
  AtomList atoms;
  double cx = 0, cy = 0, cz = 0;
  for (int residue = 0; residue < 400; ++residue) {
    // A random walk confined to a 30 A box: a compact, protein-like cloud.
    cx = std::clamp(cx + 3.0 * step(random), -15.0, 15.0);
    cy = std::clamp(cy + 3.0 * step(random), -15.0, 15.0);
    cz = std::clamp(cz + 3.0 * step(random), -15.0, 15.0);
    std::vector<AtomSpec> specs;
    for (const char* name : {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG1 ", "CG2 "})
      specs.push_back({name, cx + 1.5 * step(random), cy + 1.5 * step(random), cz + 1.5 * step(random)});
    addResidue(atoms, "VAL ", specs);
  }
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 1200u);
  const auto potential = [](std::size_t a, std::size_t b, std::size_t x) {
    return std::sin(static_cast<double>(a * 7 + b * 13 + x)) * 1.37;
  };
  const double plain = sumBlockPairsPlain(blocks, potential, 0.25);
  EXPECT_NE(plain, 0.25);
  EXPECT_EQ(sumBlockPairs(blocks, potential, 0.25), plain);
}

}  // namespace
}  // namespace qv
