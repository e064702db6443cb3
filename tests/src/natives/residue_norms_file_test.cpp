// residues.tsv as its reader takes it: it reads back to the last bit with
// its strain thresholds, and a malformed, repeated or impossible line is
// named.
#include "natives/residue_norms_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "qv/error.hpp"
#include "training/companion_writers.hpp"

namespace {

// Round trip through residueNormsTsv and readResidueNorms. The doubles are compared with
// EXPECT_EQ, not a tolerance, so the writer must print enough digits for each to parse back to the
// same bits; a value rounded to six digits would fail here.
TEST(ResidueNormsFile, TsvReadsBackToTheLastBit) {
  qv::ResidueNormsFile file;
  file.tables = {{"data.dat", std::string(64, 'a')}, {"qv.dat", std::string(64, 'b')}};
  // Rows are name, count, mean, spread; thresholds are window, local_z. Thirds and square roots
  // have no short decimal form, and a mean of 1e-17 would become 0 if written with a fixed number
  // of decimals. The values must also pass the reader's own checks: a '*' row, odd windows,
  // spreads of at least 0.01.
  file.calQVSCB4 = qv::ResidueNorms{{{"ALA", 7, -0.1 / 3, std::sqrt(2.0)}, {"*", 9, 1e-17, 0.25}},
                                    {{1, 1.0 / 3}, {9, -std::sqrt(0.5)}}};
  std::istringstream in(qv::residueNormsTsv(file));
  const qv::ResidueNormsFile read = qv::readResidueNorms(in, "residues.tsv");
  ASSERT_EQ(read.tables.size(), 2u);
  EXPECT_EQ(read.tables[1].name, "qv.dat");
  EXPECT_EQ(read.tables[1].sha256, std::string(64, 'b'));
  // calQV was never set above, so it has to come back as an empty optional and not as norms
  // without rows.
  EXPECT_FALSE(read.calQV);
  ASSERT_TRUE(read.calQVSCB4);
  ASSERT_EQ(read.calQVSCB4->types.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read.calQVSCB4->types[i].name, file.calQVSCB4->types[i].name);
    EXPECT_EQ(read.calQVSCB4->types[i].count, file.calQVSCB4->types[i].count);
    EXPECT_EQ(read.calQVSCB4->types[i].mean, file.calQVSCB4->types[i].mean);
    EXPECT_EQ(read.calQVSCB4->types[i].spread, file.calQVSCB4->types[i].spread);
  }
  // An empty optional equals no number, so a lost threshold fails here as surely as a changed one.
  EXPECT_EQ(read.calQVSCB4->strainedAbove(1), 1.0 / 3);
  EXPECT_EQ(read.calQVSCB4->strainedAbove(9), -std::sqrt(0.5));
  // Window 3 lies between the recorded 1 and 9: nothing is interpolated or borrowed from a
  // neighbour.
  EXPECT_FALSE(read.calQVSCB4->strainedAbove(3));
}

// The reader has to throw TableError for each text. Faults of the file as a whole, such as a
// missing header or '*' row, are expected without a line number.
TEST(ResidueNormsFile, MalformedFilesAreNamedWithTheirLine) {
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
    // A new stream for each case, so line counts and end-of-file state start afresh.
    std::istringstream in(c.text);
    try {
      qv::readResidueNorms(in, "residues.tsv");
      // Not fatal, so the cases after an accepted text still run.
      ADD_FAILURE() << "read: " << c.text;
    } catch (const qv::TableError& error) {
      // Matched as a part of the message, which lets a case stop at 'beyond' or 'below' without
      // fixing the wording or limit that follows.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

}  // namespace
