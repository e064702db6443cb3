// residues.tsv as its reader takes it: the fit is the robust centre and
// scale of each type's excess over the size model, it reads back to the last
// bit with its strain thresholds, a malformed, repeated or impossible line is
// named, and a program's norms are given only with the very tables they were
// made with.
#include "natives/residue_norms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "qv/error.hpp"
#include "training/companion_writers.hpp"

namespace {

// Checks per-residue norms from fit to lookup on inputs small enough to work out by hand. The
// fitting tests take their size model from flatModel, which sets only the range and the intercept,
// so a residue's excess is its energy minus one constant whatever Nres is. The later tests build
// ResidueNormsFile values or text directly, so reading and table matching are checked apart from
// the fit. The tests share no state and can run in any order.
qv::SizeModel flatModel(double perResidue) {
  qv::SizeModel model;
  model.xLow = 0, model.xHigh = 10;
  model.meanIntercept = perResidue;
  return model;
}

TEST(ResidueNorms, FitIsTheMedianAndScaledMadOfEachTypesExcess) {
  // Two natives of the same size model (-2 per residue): ALA's excesses
  // 0..99 (median 49.5, MAD 25), GLY's three too few for a row of their own.
  qv::NativeResidues a, b;
  a.Nres = b.Nres = 100;
  // Odd energies go to one native and even ones to the other, so the expected median is reached
  // only if residues are pooled across natives. The deviations from 49.5 are 0.5, 0.5, 1.5, 1.5
  // and so on; the 50th and 51st are 24.5 and 25.5, which gives the MAD of 25.
  for (int i = 0; i < 100; ++i)
    (i % 2 ? a : b).names.push_back("ALA"), (i % 2 ? a : b).energies.push_back(i - 2.0);
  for (int i = 0; i < 3; ++i) b.names.push_back("GLY"), b.energies.push_back(1000.0);
  const auto norms = qv::fitResidueNorms({a, b}, flatModel(-2));
  ASSERT_TRUE(norms);
  ASSERT_EQ(norms->types.size(), 2u);
  const qv::ResidueNorm& ala = norms->of("ALA");
  EXPECT_EQ(ala.count, 100u);
  EXPECT_DOUBLE_EQ(ala.mean, 49.5);
  EXPECT_DOUBLE_EQ(ala.spread, 1.4826 * 25);
  // GLY, and a name no native had, take the row of every residue.
  EXPECT_EQ(&norms->of("GLY"), &norms->of("XYZ"));
  EXPECT_EQ(norms->of("GLY").name, qv::kAnyResidue);
  // The shared row counts the 100 ALA residues as well as the 3 GLY: it pools the whole set, not
  // just the types too rare for their own row.
  EXPECT_EQ(norms->of("GLY").count, 103u);
  // The expected energy of -2 is taken off first, leaving 49.5 + 1.4826 * 25, exactly one spread
  // above ALA's centre.
  EXPECT_DOUBLE_EQ(norms->z("ALA", 49.5 - 2 + 1.4826 * 25, -2), 1.0);
  EXPECT_FALSE(qv::fitResidueNorms({}, flatModel(0)));
}

TEST(ResidueNorms, StrainThresholdsAreTheNatives95thPercentileOfLocalZ) {
  // One native, chains A (energies 1..10) and B (11..20): median 10.5, MAD 5.
  qv::NativeResidues native;
  native.Nres = 20;
  for (int i = 1; i <= 20; ++i)
    native.chainRuns.push_back(i <= 10 ? 0 : 1), native.names.push_back("ALA"), native.energies.push_back(i);
  const auto norms = qv::fitResidueNorms({native}, flatModel(0));
  ASSERT_TRUE(norms);
  const double spread = 1.4826 * 5;
  ASSERT_EQ(norms->strained.size(), (qv::kLargestStrainWindow + 1) / 2);
  // Window 1: the 19th of 20 z (nearest rank); 21: every residue its
  // chain's mean, B's (15.5) the larger; chains mixed would give less.
  EXPECT_DOUBLE_EQ(*norms->strainedAbove(1), (19 - 10.5) / spread);
  EXPECT_NEAR(*norms->strainedAbove(21), 5 / spread, 1e-12);
  EXPECT_EQ(norms->strainedAbove(20), norms->strainedAbove(21));  // made odd
  EXPECT_FALSE(norms->strainedAbove(23));
}

TEST(ResidueNorms, TsvReadsBackToTheLastBit) {
  qv::ResidueNormsFile file;
  file.tables = {{"data.dat", std::string(64, 'a')}, {"qv.dat", std::string(64, 'b')}};
  // Values such as -0.1 / 3 and the square root of 2 have no short decimal form, so a writer that
  // drops digits would be caught. The '*' row is needed, since the reader refuses a program
  // without it.
  file.calQVSCB4 = qv::ResidueNorms{{{"ALA", 7, -0.1 / 3, std::sqrt(2.0)}, {"*", 9, 1e-17, 0.25}},
                                    {{1, 1.0 / 3}, {9, -std::sqrt(0.5)}}};
  std::istringstream in(qv::residueNormsTsv(file));
  const qv::ResidueNormsFile read = qv::readResidueNorms(in, "residues.tsv");
  ASSERT_EQ(read.tables.size(), 2u);
  EXPECT_EQ(read.tables[1].name, "qv.dat");
  EXPECT_EQ(read.tables[1].sha256, std::string(64, 'b'));
  EXPECT_FALSE(read.calQV);
  ASSERT_TRUE(read.calQVSCB4);
  ASSERT_EQ(read.calQVSCB4->types.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.calQVSCB4->types[i].name, file.calQVSCB4->types[i].name);
    EXPECT_EQ(read.calQVSCB4->types[i].count, file.calQVSCB4->types[i].count);
    // EXPECT_EQ rather than EXPECT_DOUBLE_EQ, which would let a difference of a few units in the
    // last place pass.
    EXPECT_EQ(read.calQVSCB4->types[i].mean, file.calQVSCB4->types[i].mean);
    EXPECT_EQ(read.calQVSCB4->types[i].spread, file.calQVSCB4->types[i].spread);
  }
  EXPECT_EQ(read.calQVSCB4->strainedAbove(1), 1.0 / 3);
  EXPECT_EQ(read.calQVSCB4->strainedAbove(9), -std::sqrt(0.5));
  // Window 3 lies between the stored 1 and 9 but has no threshold: none is interpolated.
  EXPECT_FALSE(read.calQVSCB4->strainedAbove(3));
}

TEST(ResidueNorms, MalformedFilesAreNamedWithTheirLine) {
  const std::string header = std::string(qv::kResiduesHeader) + "\n";
  const struct {
    std::string text, message;
  } cases[] = {
      {"", "residues.tsv: no header line"},
      {"program\tresidue\n", "residues.tsv line 1: not the header"},
      {header + "calQV\tALA\t1\t0\n", "residues.tsv line 2: 5 fields expected, 4 found"},
      {header + "calQV3\t*\t1\t0\t1\n", "line 2: not a program: 'calQV3'"},
      {header + "calQV\t*\tx\t0\t1\n", "line 2: not a count: 'x'"},
      {header + "calQV\t*\t1\tnan\t1\n", "line 2: not a mean: 'nan'"},
      // Spreads no fit gives: z would be infinite, or overflow to a number of
      // hundreds of digits; means no count tables give a residue.
      {header + "calQV\t*\t1\t0\t0\n", "line 2: a spread of 0, below the least qv train writes (0.01)"},
      {header + "calQV\t*\t1\t0\t-1\n", "line 2: a spread of -1, below"},
      {header + "calQV\t*\t1\t0\t1e-300\n", "line 2: a spread of 1e-300, below"},
      {header + "calQV\t*\t1\t0\t4.9e-324\n", "line 2: a spread of 4.9e-324, below"},
      {header + "calQV\t*\t1\t0\t0.0099\n", "line 2: a spread of 0.0099, below"},
      {header + "calQV\t*\t1\t0\tinf\n", "line 2: not a spread: 'inf'"},
      {header + "calQV\t*\t1\t-1.7e308\t1\n", "line 2: a mean of -1.7e308 kcal/mol, beyond"},
      {header + "calQV\t*\t1\t1000001\t1\n", "line 2: a mean of 1000001 kcal/mol, beyond"},
      // The first of two rows would win: MET at -500 before the real one.
      {header + "calQV\tMET\t60\t-500\t1\ncalQV\tMET\t60\t0.2\t1\ncalQV\t*\t1\t0\t1\n",
       "line 3: the row of calQV MET a second time (first on line 2)"},
      {"# strained calQV window 9 local_z 5\n# strained calQV window 9 local_z 0.8\n" + header,
       "line 2: the strain threshold of calQV window 9 a second time (first on line 1)"},
      {"# " + std::string(64, 'a') + "  qv.dat\n# " + std::string(64, 'a') + "  qv.dat\n" + header,
       "line 2: the table qv.dat is named a second time"},
      {header + "calQV\tALA\t1\t0\t1\n", "a program without the row of residue '*'"},
      {"# strained calQV window 4 local_z 1\n" + header, "line 1: not an odd window: '4'"},
      {"# strained calQV window 9 local_z x\n" + header, "line 1: not a local_z: 'x'"},
      {"# strained calQV window 9 local_z -1e300\n" + header, "line 1: a local_z of -1e300, beyond"},
      {"# strained calQV3 window 9 local_z 1\n" + header, "line 1: not '# strained <program>"},
      {"# strained calQV window 9\n" + header, "line 1: not '# strained <program>"},
      {"# strained calQVSCB4 window 9 local_z 1\n" + header + "calQV\t*\t1\t0\t1\n",
       "a strain threshold of calQVSCB4, which has no rows"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      qv::readResidueNorms(in, "residues.tsv");
      ADD_FAILURE() << "read: " << c.text;
    } catch (const qv::TableError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(ResidueNorms, GivenOnlyWithTheVeryTablesTheyWereMadeWith) {
  qv::ResidueNormsFile file;
  file.tables = {{"data.dat", std::string(64, '1')},
                 {"qv.dat", std::string(64, '2')},
                 {"scb.dat", std::string(64, '3')}};
  // Both programs get the same norms, so differing answers below can come only from the digests.
  // calQV turns on data.dat, calQVSCB4 on qv.dat and scb.dat.
  file.calQV = file.calQVSCB4 = qv::ResidueNorms{{{"*", 1, 0, 1}}, {}};
  const auto tables = [](char data, char extended, char orientation) {
    qv::TableSet set;
    set.digests = {{"data.dat", std::string(64, data)},
                   {"qv.dat", std::string(64, extended)},
                   {"scb.dat", std::string(64, orientation)}};
    return set;
  };
  const struct {
    qv::TableSet tables;
    bool calQV, calQVSCB4;
  } cases[] = {
      {tables('1', '2', '3'), true, true},
      {tables('9', '2', '3'), false, true},
      {tables('1', '2', '9'), true, false},
      {tables('1', '9', '3'), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::usableResidueNorms(file, c.tables, qv::Program::calQV).has_value(), c.calQV);
    EXPECT_EQ(qv::usableResidueNorms(file, c.tables, qv::Program::calQVSCB4).has_value(), c.calQVSCB4);
  }
  // With no norms file there is nothing to give, even though these digests match in the cases
  // above.
  EXPECT_FALSE(qv::usableResidueNorms(std::nullopt, tables('1', '2', '3'), qv::Program::calQVSCB4));
}

TEST(ResidueNorms, WindowMeansStayWithinEachChainRun) {
  const std::vector<std::int32_t> chains = {0, 0, 0, 0, 1, 1};
  const std::vector<double> values = {1, 2, 3, 10, 100, 200};
  const struct {
    std::size_t window;
    std::vector<double> means;
  } cases[] = {
      {0, values},  // at least one residue
      {1, values},
      {2, {1.5, 2, 5, 6.5, 150, 150}},  // made odd: 3
      {3, {1.5, 2, 5, 6.5, 150, 150}},
      {9, {4, 4, 4, 4, 150, 150}},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::chainWindowMeans(chains, values, c.window), c.means) << c.window;
}

}  // namespace
