// The 158 residue-specific heavy-atom types and the name lookup.
#include "distance/atom_types.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

struct TypeCase {
  const char* resname;
  const char* atomname;
  std::int32_t expected;
};

class AtomTypeLookup : public ::testing::TestWithParam<TypeCase> {};

TEST_P(AtomTypeLookup, GivesTheTypeOfTheNamedAtom) {
  const TypeCase& c = GetParam();
  EXPECT_EQ(qv::atomtype(c.resname, c.atomname), c.expected)
      << "resname \"" << c.resname << "\", atomname \"" << c.atomname << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    AtomTypeCases, AtomTypeLookup,
    ::testing::Values(
        // Plain cells, the lowest and highest type.
        TypeCase{"ALA ", "CB  ", 5}, TypeCase{"ALA ", "N   ", 1}, TypeCase{"TYR ", "OH  ", 158},
        TypeCase{"MET ", "SD  ", 80}, TypeCase{"CYS ", "SG  ", 11}, TypeCase{"TRP ", "CH2 ", 148},
        // Chemically equivalent atoms share a type.
        TypeCase{"ASP ", "OD1 ", 18}, TypeCase{"ASP ", "OD2 ", 18}, TypeCase{"LEU ", "CD1 ", 73},
        TypeCase{"LEU ", "CD2 ", 73}, TypeCase{"VAL ", "CG1 ", 134}, TypeCase{"VAL ", "CG2 ", 134},
        // An atom name the residue does not have.
        TypeCase{"GLY ", "CB  ", 999}, TypeCase{"ILE ", "CD1 ", 57}, TypeCase{"ILE ", "CD  ", 999},
        // Hydrogens, the terminal oxygen, residues outside the twenty.
        TypeCase{"ALA ", "H   ", 999}, TypeCase{"ALA ", "HB1 ", 999}, TypeCase{"GLY ", "OXT ", 999},
        TypeCase{"HOH ", "O   ", 999}, TypeCase{"MSE ", "CA  ", 999},
        // Names must be exactly four blank-padded upper-case characters.
        TypeCase{"ALA", "CB  ", 999}, TypeCase{"ALA ", "CB", 999}, TypeCase{"ALA ", "CB ", 999},
        TypeCase{"ala ", "CB  ", 999}, TypeCase{"ALA ", "cb  ", 999}, TypeCase{"ALAA", "CB  ", 999},
        TypeCase{"ALA ", "CBX ", 999}, TypeCase{"", "", 999},
        // Whatever follows the terminator of an 8-byte field does not count.
        TypeCase{"ALA \0XYZ", "CB  \0XYZ", 5}));

// The whole table, through the lookup: residue by residue, the number of named
// heavy atoms and the type of N, which is the first type of the residue.
TEST(AtomTypeTable, TypesOneTo158NumberedResidueByResidue) {
  const int cellsPerResidue[20] = {5, 6, 8, 9, 11, 4, 10, 8, 9, 8, 8, 8, 7, 9, 11, 6, 7, 7, 14, 12};
  const int firstType[20] = {1,  6,  12, 19, 27,  36,  40,  50,  58,  67,
                             74, 82, 90, 97, 106, 116, 122, 129, 135, 149};

  std::map<std::int32_t, int> uses;            // type -> number of cells holding it
  std::map<std::int32_t, std::set<int>> home;  // type -> residues holding it
  int typedCells = 0;
  for (int i = 0; i < qv::kResidueNames; ++i) {
    int cells = 0, highest = 0;
    for (int j = 0; j < qv::kAtomNames; ++j) {
      const std::int32_t type = qv::atomtype(qv::sTab3[i], qv::sTab4[j]);
      if (type == 999) continue;
      ASSERT_GE(type, 1);
      ASSERT_LE(type, 158);
      ++cells;
      ++uses[type];
      home[type].insert(i);
      highest = std::max(highest, type);
      EXPECT_GE(type, firstType[i]) << qv::sTab3[i] << qv::sTab4[j];
    }
    typedCells += cells;
    EXPECT_EQ(cells, cellsPerResidue[i]) << qv::sTab3[i];
    EXPECT_EQ(qv::atomtype(qv::sTab3[i], "N   "), firstType[i]) << qv::sTab3[i];
    EXPECT_EQ(highest, i + 1 < 20 ? firstType[i + 1] - 1 : 158) << qv::sTab3[i];
  }

  EXPECT_EQ(typedCells, 167);
  EXPECT_EQ(uses.size(), 158u);  // every type 1..158 is used
  std::set<std::int32_t> shared;
  for (const auto& [type, count] : uses) {
    if (count > 1) shared.insert(type);
    EXPECT_LE(count, 2) << "type " << type;
    EXPECT_EQ(home[type].size(), 1u) << "type " << type << " is held by more than one residue";
  }
  EXPECT_EQ(shared, (std::set<std::int32_t>{18, 26, 33, 34, 73, 115, 134, 155, 156}));
}

}  // namespace
