// The energy of each residue: pairs shared out as the rule says, adding up to
// what the programs print.
#include "scoring/residue_profile.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "distance/atom_types.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/orientation_potential.hpp"
#include "orientation/residue_blocks.hpp"
#include "structure/structure_text.hpp"
#include "support/count_files.hpp"
#include "support/table_folder.hpp"

namespace {

struct Profiled {
  qv::Profile profile;
  std::int32_t Nres = 0;
};

Profiled profileOf(const std::string& pdb, bool extended) {
  const qv::TableSet& tables = qv::testing::loadedTables();
  qv::StructureScorer scorer(tables);
  Profiled p;
  const qv::AtomList atoms = qv::readAtomsFromText(
      pdb, extended ? qv::RecordFilter::AtomOnly : qv::RecordFilter::AtomOrHetatm, p.Nres);
  p.profile =
      qv::profileResidues(scorer, atoms, p.Nres, extended ? qv::Program::calQVSCB4 : qv::Program::calQV);
  return p;
}

// Summed in another order than the program's, so equal up to rounding; one
// pair missed or counted twice is far beyond it.
void expectSum(double programValue, double sum, double magnitude, const char* what) {
  EXPECT_NEAR(sum, programValue, 1e-6 + 1e-12 * magnitude) << what;
}

TEST(ResidueProfile, ResiduesAddUpToTheProgramsTotals) {
  std::vector<std::pair<const char*, std::string>> structures = {
      {"awkward", qv::testing::awkwardPdbText(false)}, {"reused numbers", qv::testing::awkwardPdbText(true)}};
  if (!qv::testing::ubiquitinPath().empty())
    structures.emplace_back("1ubq", qv::testing::readFile(qv::testing::ubiquitinPath()));
  for (const auto& [name, pdb] : structures)
    for (const bool extended : {false, true}) {
      SCOPED_TRACE(std::string(name) + (extended ? ", calQVSCB4" : ", calQV"));
      const Profiled p = profileOf(pdb, extended);
      const qv::ProgramScore& program = p.profile.program;
      ASSERT_TRUE(program.ok) << program.error;
      double distance = 0, orientation = 0, total = 0, magnitude = 0;
      for (const qv::ResidueScore& r : p.profile.residues) {
        distance += r.distance;
        orientation += r.orientation;
        total += r.total;
        magnitude += std::fabs(r.distance) + std::fabs(r.orientation);
      }
      expectSum(program.distance, distance, magnitude, "distance");
      expectSum(program.orientation, orientation, magnitude, "orientation");
      expectSum(program.total, total, magnitude, "total");
      EXPECT_NE(program.distance, 0);
      if (extended) {
        EXPECT_NE(program.orientation, 0);
      }
      // One row per run of residue keys: calQVSCB4 counts every run in Nres,
      // calQV all but a first run numbered 0 (the fixtures start with one).
      const bool firstRunNumberedZero = !extended && name != std::string("1ubq");
      EXPECT_EQ(p.profile.residues.size(), static_cast<std::size_t>(p.Nres) + (firstRunNumberedZero ? 1 : 0));
    }
}

// Each residue's energies as the plain sums make them: every pair in the
// order of the programs' plain loops, its term shared out as it comes.
struct PlainShares {
  std::vector<double> distance, orientation;
};

PlainShares plainShares(const qv::AtomList& atoms, const qv::DistanceState& potential,
                        const qv::OrientationState* orientation) {
  std::vector<std::size_t> residueOf(atoms.size());
  std::size_t residues = 0;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    if (i > 0 && atoms[i].resid != atoms[i - 1].resid) ++residues;
    residueOf[i] = residues;
  }
  PlainShares plain{std::vector<double>(residues + 1, 0.0), std::vector<double>(residues + 1, 0.0)};
  for (std::size_t p = 0; p < atoms.size(); ++p)
    for (std::size_t q = p + 1; q < atoms.size(); ++q) {
      const qv::PDBAtom &a = atoms[p], &b = atoms[q];
      if (a.resid == b.resid) continue;
      const double d =
          std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      const std::int32_t ti = qv::atomtype(a), tj = qv::atomtype(b);
      if (!(d <= potential.CUT) || ti > 159 || tj > 159) continue;
      const double term = potential.kbp(static_cast<std::size_t>(ti), static_cast<std::size_t>(tj),
                                        static_cast<std::size_t>(d / qv::DELTA));
      plain.distance[residueOf[p]] += 0.5 * term;
      plain.distance[residueOf[q]] += 0.5 * term;
    }
  if (orientation == nullptr) return plain;
  const std::vector<qv::ResidueBlock> blocks = qv::AssembleBlocks(atoms);
  for (const qv::ResidueBlock& first : blocks)
    for (const qv::ResidueBlock& second : blocks) {
      const std::int32_t bin = qv::BlockPairBin(first, second);
      if (bin == qv::kNoBin) continue;
      plain.orientation[residueOf[static_cast<std::size_t>(first.atom[0] - atoms.data())]] +=
          qv::SCB(*orientation, static_cast<std::size_t>(first.type), static_cast<std::size_t>(second.type),
                  static_cast<std::size_t>(bin));
    }
  return plain;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// One walk makes the total and its shares: the total must be the scorer's to
// the bit, and every residue's energies the plain loops' to the bit, which a
// pair missed, doubled, given to the wrong residue or added out of order
// breaks.
TEST(ResidueProfile, OneWalkGivesTheScorersTotalAndThePlainShares) {
  std::vector<std::pair<const char*, std::string>> structures = {
      {"awkward", qv::testing::awkwardPdbText(false)}, {"reused numbers", qv::testing::awkwardPdbText(true)}};
  if (!qv::testing::ubiquitinPath().empty())
    structures.emplace_back("1ubq", qv::testing::readFile(qv::testing::ubiquitinPath()));
  for (const bool sameDistanceCounts : {true, false})
    for (const auto& [name, pdb] : structures)
      for (const qv::Program program : {qv::Program::calQV, qv::Program::calQVSCB4}) {
        SCOPED_TRACE(std::string(name) + ", " + qv::programName(program) +
                     (sameDistanceCounts ? "" : ", own distance counts"));
        const qv::TableSet& tables = qv::testing::loadedTables(sameDistanceCounts);
        const bool extended = program == qv::Program::calQVSCB4;
        std::int32_t Nres = 0;
        const qv::AtomList atoms = qv::readAtomsFromText(
            pdb, extended ? qv::RecordFilter::AtomOnly : qv::RecordFilter::AtomOrHetatm, Nres);
        qv::StructureScorer scorer(tables);
        const qv::Profile profile = qv::profileResidues(scorer, atoms, Nres, program);
        const qv::ProgramScore scored =
            extended ? scorer.scoreCalQVSCB4Atoms(atoms, Nres) : scorer.scoreCalQVAtoms(atoms, Nres);
        ASSERT_TRUE(profile.program.ok) << profile.program.error;
        EXPECT_EQ(bits(profile.program.total), bits(scored.total));
        EXPECT_EQ(bits(profile.program.distance), bits(scored.distance));
        EXPECT_EQ(bits(profile.program.orientation), bits(scored.orientation));

        const PlainShares plain =
            plainShares(atoms, scorer.potential(program, Nres), extended ? &tables.orientation : nullptr);
        ASSERT_EQ(profile.residues.size(), plain.distance.size());
        for (std::size_t r = 0; r < plain.distance.size(); ++r) {
          EXPECT_EQ(bits(profile.residues[r].distance), bits(plain.distance[r])) << "residue " << r;
          EXPECT_EQ(bits(profile.residues[r].orientation), bits(plain.orientation[r])) << "residue " << r;
        }
      }
}

TEST(ResidueProfile, EachPairIsSharedHalfAndHalf) {
  // ALA 1 (N, CB) and GLY 2 (CA): two typed pairs between two residues.
  const std::string pdb =
      "ATOM      1  N   ALA A   1       0.000   1.000   0.000  1.00 20.00\n"
      "ATOM      2  CB  ALA A   1       0.000   0.000   0.000  1.00 20.00\n"
      "ATOM      3  CA  GLY A   2       3.200   0.000   0.000  1.00 20.00\n";
  const Profiled p = profileOf(pdb, false);
  ASSERT_TRUE(p.profile.program.ok);
  ASSERT_EQ(p.profile.residues.size(), 2u);
  EXPECT_EQ(p.profile.residues[0].distance, p.profile.program.distance / 2);
  EXPECT_EQ(p.profile.residues[1].distance, p.profile.program.distance / 2);
  EXPECT_EQ(p.profile.residues[0].name, "ALA");
  EXPECT_EQ(p.profile.residues[1].residue, 2);
}

TEST(ResidueProfile, RowsNameResiduesAsTheFileDoes) {
  const Profiled p = profileOf(qv::testing::awkwardPdbText(false), true);
  std::vector<std::string> labels;
  for (const qv::ResidueScore& r : p.profile.residues)
    labels.push_back(r.chain + ":" + r.name + std::to_string(r.residue) + r.icode);
  // Residue 0 is not read by calQVSCB4; 52A follows 52 and 53 of chain B
  // follows 53 of chain A, each one residue with the one before.
  const std::vector<std::string> expected = {"A:GLU1", "A:LEU2", "A:SER52", "A:PHE53", "B:ASP54", "B:THR55"};
  EXPECT_EQ(labels, expected);
}

TEST(ResidueProfile, FailedProgramGivesNoResidues) {
  const Profiled p = profileOf("HETATM    1 FE   FE  A   1       0.000   0.000   0.000  1.00  0.00\n", true);
  EXPECT_FALSE(p.profile.program.ok);
  EXPECT_EQ(p.profile.program.error, "No atoms read from PDB file");
  EXPECT_TRUE(p.profile.residues.empty());
}

}  // namespace
