// Training counts follow the scorers' pair and block rules, and the tables
// written from them read back through the scorers' own readers.
#include "training/training_counts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <utility>

#include "distance/atom_types.hpp"
#include "distance/distance_counts.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/residue_blocks.hpp"
#include "qv/error.hpp"
#include "structure/structure_text.hpp"
#include "support/count_files.hpp"
#include "support/pdb_records.hpp"
#include "training/count_file_writer.hpp"
#include "training/trainer.hpp"

namespace {

using qv::testing::atomRecord;

std::int64_t cell(const std::vector<std::int64_t>& counts, int k, int j, int b) {
  return counts[(static_cast<std::size_t>(k) * 160 + static_cast<std::size_t>(j)) * qv::kDistanceBins +
                static_cast<std::size_t>(b)];
}

qv::AtomList atomsOf(const std::string& text, qv::RecordFilter filter) {
  std::int32_t Nres = 0;
  return qv::readAtomsFromText(text, filter, Nres);
}

// ALA 1 (CA at the origin, CB at 1.5 A), ALA 2 (CA at 3.2 A), ALA 3 (CA at
// 20 A, beyond the cut-off), GLY 4 (N at 4 A up), and a water oxygen next to
// the first CA, which has no type.
const std::string kFourResidues = atomRecord("ATOM", 1, " CA", "ALA", 'A', 1, 0, 0, 0) +
                                  atomRecord("ATOM", 2, " CB", "ALA", 'A', 1, 1.5, 0, 0) +
                                  atomRecord("ATOM", 3, " CA", "ALA", 'A', 2, 3.2, 0, 0) +
                                  atomRecord("ATOM", 4, " CA", "ALA", 'A', 3, 20, 0, 0) +
                                  atomRecord("ATOM", 5, " N", "GLY", 'A', 4, 0, 4, 0) +
                                  atomRecord("HETATM", 6, " O", "HOH", 'A', 5, 0.5, 0, 0) + "END\n";

TEST(TrainingCounts, AtomPairsAreCountedAsAHandCountGivesThem) {
  std::vector<std::int64_t> counts(qv::kDistanceCells, 0);
  qv::BinWeights weights;
  weights.fill(1);
  qv::countAtomPairs(atomsOf(kFourResidues, qv::RecordFilter::AtomOnly), weights, counts);
  const int alaCA = qv::atomtype("ALA ", "CA  "), alaCB = qv::atomtype("ALA ", "CB  "),
            glyN = qv::atomtype("GLY ", "N   ");
  // By hand: CA1-CA2 3.2 A (bin 6); CB1-CA2 1.7 A (bin 3); CA1-N4 4 A (bin 8);
  // CB1-N4 4.27 A (bin 8); CA2-N4 5.12 A (bin 10). CA1-CB1 share a residue;
  // CA3 is beyond 15.499 A of all but none; the water has no type.
  struct Expected {
    int k, j, bin;
    std::int64_t count;
  };
  const Expected expected[] = {{alaCA, alaCA, 6, 1}, {alaCB, alaCA, 3, 1}, {alaCA, alaCB, 3, 1},
                               {alaCA, glyN, 8, 1},  {glyN, alaCA, 8, 1},  {alaCB, glyN, 8, 1},
                               {glyN, alaCB, 8, 1},  {alaCA, glyN, 10, 1}, {glyN, alaCA, 10, 1}};
  std::int64_t total = 0;
  for (const std::int64_t c : counts) total += c;
  std::int64_t expectedTotal = 0;
  for (const Expected& e : expected) {
    EXPECT_EQ(cell(counts, e.k, e.j, e.bin), e.count) << e.k << " " << e.j << " bin " << e.bin;
    expectedTotal += e.count;
  }
  EXPECT_EQ(total, expectedTotal);
}

TEST(TrainingCounts, ResiduesAreKeyedAsEachScorerKeysThem) {
  // Residue 1 of chain A and residue 1 of chain B, 3.2 A apart, with a
  // distant residue between them: the extended reader keys residues by order
  // and pairs them, the basic reader keys them by number and never does.
  const std::string text = atomRecord("ATOM", 1, " CA", "ALA", 'A', 1, 0, 0, 0) +
                           atomRecord("ATOM", 2, " CA", "ALA", 'A', 2, 40, 0, 0) + "TER\n" +
                           atomRecord("ATOM", 3, " CA", "ALA", 'B', 1, 3.2, 0, 0) + "END\n";
  qv::TrainingOptions plain;
  plain.sizeExponent = 0;
  qv::TrainingCounts counts;
  const qv::CountedStructure counted = qv::countStructure(text, plain, counts);
  EXPECT_EQ(counted.residues, 3);
  const int alaCA = qv::atomtype("ALA ", "CA  ");
  EXPECT_EQ(cell(counts.extended, alaCA, alaCA, 6), 1);
  EXPECT_EQ(cell(counts.basic, alaCA, alaCA, 6), 0);

  // By default a structure's pairs weigh (residues / 100) ^ 1.5, in units
  // of 1/1024: 1024 * 0.03 ^ 1.5 = 5.3 for three residues.
  qv::TrainingCounts weighted;
  qv::countStructure(text, qv::TrainingOptions{}, weighted);
  EXPECT_EQ(cell(weighted.extended, alaCA, alaCA, 6), 5);
}

// Two full residues whose blocks lie a few angstroms apart.
std::string twoSideChains() {
  std::string text;
  int serial = 1;
  const char* names[] = {" N", " CA", " C", " O", " CB", " CG", " CD1", " CD2"};
  const double offsets[][3] = {{0, 0, 0},        {1.4, 0.3, 0},    {2.1, 1.5, 0.2},  {3.2, 1.6, 0.9},
                               {2.0, -1.1, 0.8}, {3.4, -1.3, 1.2}, {3.9, -2.6, 0.7}, {4.2, -0.5, 2.3}};
  for (int residue = 0; residue < 2; ++residue)
    for (int a = 0; a < 8; ++a) {
      const double shift = 5.5 * residue;
      text += atomRecord("ATOM", serial++, names[a], "LEU", 'A', residue + 1, offsets[a][0] + shift,
                         offsets[a][1] + 0.7 * residue, offsets[a][2] - 0.4 * residue);
    }
  return text + "END\n";
}

TEST(TrainingCounts, BlockPairsAreEveryOrderedPairTheOrientationSumBins) {
  const qv::AtomList atoms = atomsOf(twoSideChains(), qv::RecordFilter::AtomOnly);
  std::vector<std::int64_t> counts(qv::kOrientationCells, 0);
  qv::countBlockPairs(atoms, 3, counts);
  std::vector<std::int64_t> expected(qv::kOrientationCells, 0);
  const std::vector<qv::ResidueBlock> blocks = qv::AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 6u);
  std::size_t binned = 0;
  for (const qv::ResidueBlock& a : blocks)
    for (const qv::ResidueBlock& b : blocks) {
      const std::int32_t bin = qv::BlockPairBinPlain(a, b);
      if (bin == qv::kNoBin) continue;
      ++binned;
      expected[(static_cast<std::size_t>(a.type) * 20 + static_cast<std::size_t>(b.type)) * 2704 +
               static_cast<std::size_t>(bin)] += 3;
    }
  EXPECT_GT(binned, 0u);
  EXPECT_EQ(counts, expected);
}

TEST(TrainingCounts, PreparationKeepsTheFirstChainAndOneConformation) {
  const std::string text = atomRecord("ATOM", 1, " CA", "ALA", 'A', 1, 0, 0, 0, 0.6, 'A') +
                           atomRecord("ATOM", 2, " CA", "ALA", 'A', 1, 0.3, 0, 0, 0.4, 'B') +
                           atomRecord("ATOM", 3, " CA", "ALA", 'A', 2, 3.2, 0, 0) + "TER\n" +
                           atomRecord("ATOM", 4, " CA", "ALA", 'B', 1, 6, 0, 0) + "END\n";
  qv::TrainingOptions options;
  std::int32_t Nres = 0;
  // As it stands, the reader drops both partial conformations.
  EXPECT_EQ(
      qv::readAtomsFromText(qv::prepareTrainingText(text, options), qv::RecordFilter::AtomOnly, Nres).size(),
      2u);
  options.oneConformation = true;
  options.firstChainOnly = true;
  const qv::AtomList atoms =
      qv::readAtomsFromText(qv::prepareTrainingText(text, options), qv::RecordFilter::AtomOnly, Nres);
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].x, 0.0);
  EXPECT_EQ(atoms[0].occupancy, 1.0);
  EXPECT_EQ(atoms[1].x, 3.2);
}

TEST(CountFileWriter, TablesReadBackThroughTheScorersReaders) {
  qv::testing::TempDir dir;
  qv::TrainingCounts counts;
  const qv::CountedStructure counted = qv::countStructure(twoSideChains(), qv::TrainingOptions{}, counts);
  ASSERT_EQ(counted.residues, 2);
  const qv::FittedCounts distance = qv::fitDistanceCounts(counts.extended);
  const qv::FittedCounts orientation = qv::fitOrientationCounts(counts.orientation);
  qv::writeDistanceCountFile(dir.path() / "qv.dat", distance.cells);
  qv::writeOrientationCountFile(dir.path() / "scb.dat", orientation.cells);

  qv::DistanceState state;
  qv::setupDistanceTables(state);
  qv::readDistanceCounts(state, (dir.path() / "qv.dat").string());
  qv::OrientationState orientationState;
  qv::AllocateMemory(orientationState);
  qv::readOrientationCounts(orientationState, (dir.path() / "scb.dat").string());
  std::size_t nonzero = 0;
  for (std::size_t k = 1; k <= 158; ++k)
    for (std::size_t j = 1; j <= 158; ++j)
      for (std::size_t b = 0; b < qv::kDistanceBins; ++b) {
        const std::int32_t written = distance.cells[(k * 160 + j) * qv::kDistanceBins + b];
        ASSERT_EQ(state.countptr(k, j, b), written);
        nonzero += written != 0;
      }
  EXPECT_GT(nonzero, 0u);
  for (std::size_t a = 0; a < 20; ++a)
    for (std::size_t b = 0; b < 20; ++b)
      for (std::size_t x = 0; x < 2704; ++x)
        ASSERT_EQ(orientationState.numcount(a, b, x), orientation.cells[(a * 20 + b) * 2704 + x]);
}

TEST(CountFileWriter, LargeSumsAreScaledToCountsThatReadBackExactly) {
  std::vector<std::int64_t> sums(qv::kDistanceCells, 0);
  // Neighbouring fields of one line: a count of nine digits must not run
  // into one of ten.
  const std::size_t first = (5 * 160 + 7) * qv::kDistanceBins + 30,
                    second = (6 * 160 + 7) * qv::kDistanceBins + 30;
  sums[first] = 2'500'000'000;
  sums[second] = 6'000'000'000;
  sums[(9 * 160 + 9) * qv::kDistanceBins + 4] = 20;  // no count in the last bin
  const qv::FittedCounts fitted = qv::fitDistanceCounts(sums);
  EXPECT_EQ(fitted.divisor, 7);
  EXPECT_EQ(fitted.cells[second], 857'142'857);
  EXPECT_EQ(fitted.cells[(9 * 160 + 9) * qv::kDistanceBins + 4], 3);  // 20 / 7, rounded
  EXPECT_EQ(fitted.cells[(9 * 160 + 9) * qv::kDistanceBins + 30], 1);
  EXPECT_EQ(fitted.lastBinFixes, 1u);
  qv::testing::TempDir dir;
  qv::writeDistanceCountFile(dir.path() / "data.dat", fitted.cells);
  qv::DistanceState state;
  qv::setupDistanceTables(state);
  qv::readDistanceCounts(state, (dir.path() / "data.dat").string());
  EXPECT_EQ(state.countptr(5, 7, 30), fitted.cells[first]);
  EXPECT_EQ(state.countptr(6, 7, 30), fitted.cells[second]);

  std::vector<std::int64_t> blockSums(qv::kOrientationCells, 0);
  for (std::size_t x = 0; x < 2704; ++x) blockSums[(2 * 20 + 3) * 2704 + x] = 1'000'000;  // total 2.7e9
  const qv::FittedCounts blocks = qv::fitOrientationCounts(blockSums);
  std::int64_t total = 0;
  for (std::size_t x = 0; x < 2704; ++x) total += blocks.cells[(2 * 20 + 3) * 2704 + x];
  EXPECT_LE(total, 2147483647);
  EXPECT_EQ(blocks.divisor, 2);
  EXPECT_EQ(blocks.cells[(2 * 20 + 3) * 2704], 500'000);
}

TEST(PseudoCounts, EachPairGainsLambdaTimesItsTotalInTheAllPairsShape) {
  // Types 2 and 3 (both orders): 20 pairs in bin 10 and 60 in bin 30, total
  // 80. Types 5 and 5: 40 in bin 30. All pairs: 40 in bin 10 and 160 in bin
  // 30 of 200, shares 0.2 and 0.8.
  const auto at = [](std::size_t k, std::size_t j, std::size_t b) {
    return (k * 160 + j) * qv::kDistanceBins + b;
  };
  std::vector<std::int64_t> sums(qv::kDistanceCells, 0);
  for (const auto& [k, j] : {std::pair<std::size_t, std::size_t>{2, 3}, {3, 2}})
    sums[at(k, j, 10)] = 20, sums[at(k, j, 30)] = 60;
  sums[at(5, 5, 30)] = 40;
  struct Case {
    double lambda;
    std::int64_t pair10, pair30, same10, same30;
  };
  // lambda 5/16: 0.3125 * 40 * 0.2 = 2.5 rounds up to 3.
  const Case cases[] = {{0, 20, 60, 0, 40}, {0.5, 28, 92, 4, 56}, {0.3125, 25, 80, 3, 50}};
  for (const Case& c : cases) {
    const std::vector<std::int64_t> shrunk = qv::addPseudoCounts(sums, c.lambda);
    EXPECT_EQ(shrunk[at(2, 3, 10)], c.pair10) << c.lambda;
    EXPECT_EQ(shrunk[at(3, 2, 10)], c.pair10) << c.lambda;
    EXPECT_EQ(shrunk[at(2, 3, 30)], c.pair30) << c.lambda;
    EXPECT_EQ(shrunk[at(5, 5, 10)], c.same10) << c.lambda;
    EXPECT_EQ(shrunk[at(5, 5, 30)], c.same30) << c.lambda;
    // Bins no pair reaches, and pairs never seen, stay empty.
    std::int64_t total = 0;
    for (const std::int64_t v : shrunk) total += v;
    EXPECT_EQ(total, 2 * (c.pair10 + c.pair30) + c.same10 + c.same30) << c.lambda;
  }
}

TEST(PseudoCounts, LargeLambdaStillGivesCountsTheScorersRead) {
  // Near the nine-digit limit already: the tables of a thousandfold lambda
  // must be divided back within it, not overflow a field or 32 bits.
  qv::TrainingCounts counts;
  std::vector<std::int64_t>& sums = counts.extended;
  for (std::size_t b = 0; b < qv::kDistanceBins; ++b) {
    sums[(7 * 160 + 7) * qv::kDistanceBins + b] = 999'999'999;
    sums[(8 * 160 + 9) * qv::kDistanceBins + b] = b == 30 ? 5 : 0;
  }
  counts.basic = sums;
  qv::testing::TempDir dir;
  const qv::FittedTables tables = qv::writeCountTables(dir.path(), counts, 1000);
  EXPECT_GT(tables.extended.divisor, 1000);
  for (const char* name : {"qv.dat", "data.dat"}) {
    qv::DistanceState state;
    qv::setupDistanceTables(state);
    qv::readDistanceCounts(state, (dir.path() / name).string());
    for (std::size_t b = 0; b < qv::kDistanceBins; ++b) {
      EXPECT_LE(state.countptr(7, 7, b), 999'999'999) << name;
      EXPECT_GT(state.countptr(7, 7, b), 900'000'000) << name;
    }
  }

  // Sums that cannot take the pseudo-counts within 64 bits are refused.
  sums[(7 * 160 + 7) * qv::kDistanceBins] = 4'000'000'000'000'000'000;
  EXPECT_THROW(qv::addPseudoCounts(sums, 10), qv::Error);
  EXPECT_THROW(qv::addPseudoCounts(sums, -0.1), qv::Error);
}

}  // namespace
