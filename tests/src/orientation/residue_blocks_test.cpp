#include "orientation/residue_blocks.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orientation/block_table.hpp"

namespace qv {
namespace {

// A record with the given residue and atom names (four characters, blank
// padded, as the structure reader leaves them); coordinates do not matter to
// the assembly.
PDBAtom makeAtom(const char* resname, const char* atomname) {
  PDBAtom atom;
  std::strncpy(atom.resname, resname, 7);
  std::strncpy(atom.atomname, atomname, 7);
  return atom;
}

// Appends one residue whose atoms are listed in the given order.
void addResidue(AtomList& atoms, const char* resname, const std::vector<const char*>& names) {
  for (const char* name : names) atoms.push_back(makeAtom(resname, name));
}

std::string nameOf(const PDBAtom* atom) { return atom == nullptr ? "<null>" : atom->atomname; }

// Index of the record in the list, or -1 when the block refers elsewhere.
long indexIn(const AtomList& atoms, const PDBAtom* atom) {
  for (std::size_t i = 0; i < atoms.size(); ++i)
    if (&atoms[i] == atom) return static_cast<long>(i);
  return -1;
}

TEST(BlockTableLookups, NamesMustMatchTheirTableEntryIncludingTrailingBlanks) {
  struct Case {
    const char* name;
    std::int32_t atomType;
  };
  const Case atomCases[] = {
      {"C   ", 0},  {"CA  ", 1}, {"CB  ", 2}, {"N   ", 17}, {"NZ  ", 25}, {"O   ", 26},
      {"SD  ", 35}, {"CA", 99},  {"CA ", 99}, {"OXT ", 99}, {"H   ", 99}, {"", 99},
  };
  for (const Case& c : atomCases) EXPECT_EQ(AtomType(c.name), c.atomType) << "'" << c.name << "'";

  struct ResidueCase {
    const char* name;
    std::int32_t blockType;
    std::int32_t sidechainType;
  };
  // Residue position in the residue table, then the side-chain block row;
  // ALA and GLY have a position but no row.
  const ResidueCase residueCases[] = {
      {"ALA ", 0, 99},  {"GLY ", 5, 99}, {"CYS ", 1, 11},  {"LYS ", 8, 9},   {"PRO ", 12, 17},
      {"TYR ", 19, 14}, {"LYS", 99, 99}, {"Lys ", 99, 99}, {"HOH ", 99, 99}, {"", 99, 99},
  };
  for (const ResidueCase& c : residueCases) {
    EXPECT_EQ(BlockType(c.name), c.blockType) << "'" << c.name << "'";
    EXPECT_EQ(SidechainBlockType(c.name), c.sidechainType) << "'" << c.name << "'";
  }
}

// Every residue kind with a side-chain block, complete and listed N, CA, C,
// O, CB, then the rest of its side chain: three blocks typed 18, 19 and the
// residue's row, made of the atoms the block table names, in block order.
TEST(BlockAssembly, CompleteResidueGivesMainChainAndSideChainBlocks) {
  struct Case {
    const char* resname;
    std::int32_t sideType;
    std::vector<const char*> sideChainAtoms;  // besides CA and CB
    const char* sideBlock[3];
  };
  const Case cases[] = {
      {"VAL ", 0, {"CG1 ", "CG2 "}, {"CB  ", "CG1 ", "CG2 "}},
      {"ILE ", 1, {"CG1 ", "CG2 ", "CD1 "}, {"CG1 ", "CB  ", "CD1 "}},
      {"LEU ", 2, {"CG  ", "CD1 ", "CD2 "}, {"CG  ", "CD1 ", "CD2 "}},
      {"SER ", 3, {"OG  "}, {"CB  ", "CA  ", "OG  "}},
      {"THR ", 4, {"OG1 ", "CG2 "}, {"CB  ", "CG2 ", "OG1 "}},
      {"ASP ", 5, {"CG  ", "OD1 ", "OD2 "}, {"CG  ", "OD1 ", "OD2 "}},
      {"ASN ", 6, {"CG  ", "OD1 ", "ND2 "}, {"CG  ", "OD1 ", "ND2 "}},
      {"GLU ", 7, {"CG  ", "CD  ", "OE1 ", "OE2 "}, {"CD  ", "OE1 ", "OE2 "}},
      {"GLN ", 8, {"CG  ", "CD  ", "OE1 ", "NE2 "}, {"CD  ", "OE1 ", "NE2 "}},
      {"LYS ", 9, {"CG  ", "CD  ", "CE  ", "NZ  "}, {"CE  ", "CD  ", "NZ  "}},
      {"ARG ", 10, {"CG  ", "CD  ", "NE  ", "CZ  ", "NH1 ", "NH2 "}, {"CZ  ", "NH1 ", "NH2 "}},
      {"CYS ", 11, {"SG  "}, {"CB  ", "CA  ", "SG  "}},
      {"MET ", 12, {"CG  ", "SD  ", "CE  "}, {"SD  ", "CG  ", "CE  "}},
      {"PHE ", 13, {"CG  ", "CD1 ", "CD2 ", "CE1 ", "CE2 ", "CZ  "}, {"CG  ", "CD1 ", "CD2 "}},
      {"TYR ", 14, {"CG  ", "CD1 ", "CD2 ", "CE1 ", "CE2 ", "CZ  ", "OH  "}, {"CG  ", "CD1 ", "CD2 "}},
      {"TRP ", 15, {"CG  ", "CD1 ", "CD2 ", "NE1 ", "CE2 ", "CE3 "}, {"CG  ", "CD1 ", "CD2 "}},
      {"HIS ", 16, {"CG  ", "ND1 ", "CD2 ", "CE1 ", "NE2 "}, {"CG  ", "ND1 ", "CD2 "}},
      {"PRO ", 17, {"CG  ", "CD  "}, {"CB  ", "CA  ", "CG  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resname);
    EXPECT_EQ(SidechainBlockType(c.resname), c.sideType);
    std::vector<const char*> names = {"N   ", "CA  ", "C   ", "O   ", "CB  "};
    names.insert(names.end(), c.sideChainAtoms.begin(), c.sideChainAtoms.end());
    AtomList atoms;
    addResidue(atoms, c.resname, names);

    const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].type, 18);
    EXPECT_EQ(blocks[1].type, 19);
    EXPECT_EQ(blocks[2].type, c.sideType);
    const char* expected[3][3] = {
        {"C   ", "CA  ", "O   "}, {"CA  ", "CB  ", "N   "}, {c.sideBlock[0], c.sideBlock[1], c.sideBlock[2]}};
    for (int b = 0; b < 3; ++b)
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(nameOf(blocks[b].atom[k]), expected[b][k]) << "block " << b << " atom " << k;
        EXPECT_GE(indexIn(atoms, blocks[b].atom[k]), 0) << "block " << b << " atom " << k;
      }
  }
}

TEST(BlockAssembly, LysineCompletesAtItsLastNeededAtomAndOrdersTheSideChainByTheTable) {
  AtomList atoms;
  addResidue(atoms, "LYS ", {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG  ", "CD  ", "CE  ", "NZ  "});
  const AtomList withoutNz(atoms.begin(), atoms.end() - 1);
  EXPECT_TRUE(AssembleBlocks(withoutNz).empty());

  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].type, 9);
  // CE, CD, NZ: not file order.
  EXPECT_EQ(blocks[2].atom[0], &atoms[7]);
  EXPECT_EQ(blocks[2].atom[1], &atoms[6]);
  EXPECT_EQ(blocks[2].atom[2], &atoms[8]);
}

TEST(BlockAssembly, SerineSideChainSharesItsCbAndCaRecordsWithTheMainChainBlocks) {
  AtomList atoms;
  addResidue(atoms, "SER ", {"N   ", "CA  ", "C   ", "O   ", "CB  ", "OG  "});
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 3u);
  const PDBAtom* ca = &atoms[1];
  const PDBAtom* cb = &atoms[4];
  EXPECT_EQ(blocks[0].atom[1], ca);  // C-CA-O
  EXPECT_EQ(blocks[1].atom[0], ca);  // CA-CB-N
  EXPECT_EQ(blocks[1].atom[1], cb);
  EXPECT_EQ(blocks[2].atom[0], cb);  // CB-CA-OG
  EXPECT_EQ(blocks[2].atom[1], ca);
  EXPECT_EQ(blocks[2].atom[2], &atoms[5]);
}

// A residue missing only its O leaves its set pending across the residue
// boundary: the next residue's O completes it, the next residue's type names
// the side-chain block, and slots the next residue did not refill before its
// O still hold the first residue's atoms. The rest of the second residue
// starts a set that never completes.
TEST(BlockAssembly, ResidueMissingOnlyItsOxygenCompletesWithTheNextResidue) {
  struct Case {
    const char* second;
    std::vector<const char*> secondSideChain;
    std::int32_t sideType;
    // Indices into the list; the first residue is VAL N0 CA1 C2 CB3 CG1_4 CG2_5,
    // the second starts at 6 with N, CA, C, O.
    long side[3];
  };
  const Case cases[] = {
      // LEU's side-chain atoms come after its O: all three slots still VAL's.
      {"LEU ", {"CG  ", "CD1 ", "CD2 "}, 2, {3, 4, 5}},
      // SER's CA (index 7) fills side-chain slot 1 before its O arrives.
      {"SER ", {"OG  "}, 3, {3, 7, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    AtomList atoms;
    addResidue(atoms, "VAL ", {"N   ", "CA  ", "C   ", "CB  ", "CG1 ", "CG2 "});
    std::vector<const char*> names = {"N   ", "CA  ", "C   ", "O   ", "CB  "};
    names.insert(names.end(), c.secondSideChain.begin(), c.secondSideChain.end());
    addResidue(atoms, c.second, names);

    const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].type, 18);
    EXPECT_EQ(indexIn(atoms, blocks[0].atom[0]), 8);  // second residue's C
    EXPECT_EQ(indexIn(atoms, blocks[0].atom[1]), 7);  // its CA
    EXPECT_EQ(indexIn(atoms, blocks[0].atom[2]), 9);  // its O
    EXPECT_EQ(blocks[1].type, 19);
    EXPECT_EQ(indexIn(atoms, blocks[1].atom[0]), 7);
    EXPECT_EQ(indexIn(atoms, blocks[1].atom[1]), 3);  // VAL's CB
    EXPECT_EQ(indexIn(atoms, blocks[1].atom[2]), 6);  // second residue's N
    EXPECT_EQ(blocks[2].type, c.sideType);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(indexIn(atoms, blocks[2].atom[k]), c.side[k]) << "atom " << k;
  }
}

TEST(BlockAssembly, ResiduesWithoutASideChainBlockAreSkippedEntirely) {
  const std::vector<const char*> lysine = {"N   ", "CA  ", "C   ", "O   ", "CB  ",
                                           "CG  ", "CD  ", "CE  ", "NZ  "};
  struct Case {
    const char* label;
    AtomList atoms;
  };
  std::vector<Case> cases;
  cases.push_back({"empty list", {}});
  {
    AtomList atoms;
    addResidue(atoms, "ALA ", {"N   ", "CA  ", "C   ", "O   ", "CB  "});
    addResidue(atoms, "GLY ", {"N   ", "CA  ", "C   ", "O   "});
    cases.push_back({"ALA and GLY", atoms});
  }
  {
    AtomList atoms;
    addResidue(atoms, "LYS", lysine);
    addResidue(atoms, "HOH ", {"O   "});
    addResidue(atoms, "LYSX", lysine);
    cases.push_back({"names outside the table", atoms});
  }
  {
    // The ALA's O would complete the VAL's pending set if ALA atoms counted.
    AtomList atoms;
    addResidue(atoms, "VAL ", {"N   ", "CA  ", "C   ", "CB  ", "CG1 ", "CG2 "});
    addResidue(atoms, "ALA ", {"N   ", "CA  ", "C   ", "O   ", "CB  "});
    cases.push_back({"ALA after a residue missing O", atoms});
  }
  for (const Case& c : cases) EXPECT_TRUE(AssembleBlocks(c.atoms).empty()) << c.label;
}

TEST(BlockAssembly, IncompleteFinalSetAddsNothing) {
  AtomList atoms;
  addResidue(atoms, "LYS ", {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG  ", "CD  ", "CE  ", "NZ  "});
  addResidue(atoms, "LEU ", {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG  ", "CD1 "});
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[2].type, 9);
}

TEST(BlockAssembly, MoreThanTwoThousandResiduesAllGiveBlocks) {
  constexpr std::size_t kResidues = 2101;
  AtomList atoms;
  for (std::size_t r = 0; r < kResidues; ++r)
    addResidue(atoms, "VAL ", {"N   ", "CA  ", "C   ", "O   ", "CB  ", "CG1 ", "CG2 "});
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  ASSERT_EQ(blocks.size(), 3 * kResidues);
  for (std::size_t r = 0; r < kResidues; ++r) {
    ASSERT_EQ(blocks[3 * r].type, 18) << "residue " << r;
    ASSERT_EQ(blocks[3 * r + 1].type, 19) << "residue " << r;
    ASSERT_EQ(blocks[3 * r + 2].type, 0) << "residue " << r;
  }
  // The last residue's blocks refer to the last residue's records.
  const std::size_t last = 7 * (kResidues - 1);
  EXPECT_EQ(blocks.back().atom[0], &atoms[last + 4]);              // CB
  EXPECT_EQ(blocks.back().atom[2], &atoms[last + 6]);              // CG2
  EXPECT_EQ(blocks[blocks.size() - 3].atom[0], &atoms[last + 2]);  // C
}

}  // namespace
}  // namespace qv
