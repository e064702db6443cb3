// Both programs scored together give what each gives alone, whether or not
// their distance sum can be shared.
#include "scoring/structure_scorer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "structure/structure_text.hpp"
#include "support/count_files.hpp"
#include "support/table_folder.hpp"

namespace {

// Protein atoms with positive residue numbers only: both programs read the
// same atoms.
std::string proteinOnly(const std::string& pdb) {
  std::istringstream lines(pdb);
  std::string out;
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("HETATM", 0) != 0 && (line.rfind("ATOM", 0) != 0 || std::stoi(line.substr(22, 4)) > 0))
      out += line + '\n';
  return out;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(StructureScorer, BothProgramsTogetherGiveWhatEachGivesAlone) {
  const struct {
    const char* name;
    std::string pdb;
    bool shared;  // the distance sum is the same for both programs
  } cases[] = {
      {"protein only", proteinOnly(qv::testing::awkwardPdbText(false)), true},
      {"protein only, numbers reused by the second chain", proteinOnly(qv::testing::awkwardPdbText(true)),
       false},
      {"with ligand, water and residue 0", qv::testing::awkwardPdbText(false), false},
  };
  for (const bool sameCounts : {true, false}) {
    qv::StructureScorer together(qv::testing::loadedTables(sameCounts));
    qv::StructureScorer alone(qv::testing::loadedTables(sameCounts));
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) +
                   (sameCounts ? ", same distance counts" : ", different distance counts"));
      std::int32_t basicNres = 0, extendedNres = 0;
      const qv::AtomList basicAtoms = qv::readAtomsFromText(c.pdb, qv::RecordFilter::AtomOrHetatm, basicNres);
      const qv::AtomList extendedAtoms =
          qv::readAtomsFromText(c.pdb, qv::RecordFilter::AtomOnly, extendedNres);
      const auto [basic, extended] =
          together.scoreBothAtoms(basicAtoms, basicNres, extendedAtoms, extendedNres);
      const qv::ProgramScore basicAlone = alone.scoreCalQVAtoms(basicAtoms, basicNres);
      const qv::ProgramScore extendedAlone = alone.scoreCalQVSCB4Atoms(extendedAtoms, extendedNres);
      ASSERT_TRUE(basic.ok && extended.ok) << basic.error << extended.error;
      EXPECT_TRUE(sameBits(basic.total, basicAlone.total)) << basic.total << " " << basicAlone.total;
      EXPECT_TRUE(sameBits(extended.distance, extendedAlone.distance));
      EXPECT_TRUE(sameBits(extended.total, extendedAlone.total));
      EXPECT_EQ(basic.Nres, basicAlone.Nres);
      EXPECT_EQ(basic.atoms, basicAlone.atoms);
      // The fixtures show both cases: where the sums may be shared they are
      // equal, and where they may not they differ.
      EXPECT_EQ(sameBits(basic.distance, extended.distance), c.shared && sameCounts);
    }
  }
}

}  // namespace
