// A model's confidence read from its B-factors: the CA's value per residue,
// the scale told from the largest value, and B-factors that are no
// confidence refused with a note.
#include "structure/b_factor_confidence.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "support/pdb_records.hpp"

namespace {

// Each test writes its atoms as short literals, has atomsOf turn them into a qv::AtomList, and
// compares what qv::confidenceFromBFactors returns with a table of cases. The first test covers
// lists that yield one value per residue, always on 0-100, so 0.9 on the 0-1 scale is expected as
// 90. The second covers lists that must yield a note and neither residues nor a mean.
struct Atom {
  const char* name;
  int residue;
  double bfactor;
  char chain = 'A';
};

qv::AtomList atomsOf(const std::vector<Atom>& atoms) {
  qv::AtomList list;
  for (const Atom& atom : atoms) {
    qv::PDBAtom& a = list.emplace_back(qv::testing::makeAtom("LEU", atom.name, atom.residue, 0));
    a.resSeq = atom.residue;
    a.bfactor = atom.bfactor;
    // Only the first character is replaced; the rest of the field stays as makeAtom left it.
    a.chain[0] = atom.chain;
  }
  return list;
}

TEST(BFactorConfidence, PerResidueTheCAOrTheMeanOfTheAtomsOnEitherScale) {
  struct Case {
    const char* what;
    std::vector<Atom> atoms;
    std::vector<double> residues;
  };
  const Case cases[] = {
      // A side chain lower than its CA (a writer of per-atom values) does not count.
      {"0-100, CA first",
       {{"N", 1, 90}, {"CA", 1, 92}, {"CB", 1, 40}, {"N", 2, 60}, {"CA", 2, 61}},
       {92, 61}},
      {"0-1 scale", {{"CA ", 1, 0.9}, {"CB", 1, 0.5}, {"CA", 2, 0.45}}, {90, 45}},
      {"a largest value just above 1 is 0-100", {{"CA", 1, 1.5}, {"CA", 2, 0.5}}, {1.5, 0.5}},
      {"no CA: the mean of the residue's atoms", {{"N", 1, 80}, {"C", 1, 70}, {"CA", 2, 10}}, {75, 10}},
      // The same number in another chain is another residue.
      {"chains apart", {{"CA", 5, 80}, {"CB", 5, 70}, {"CA", 5, 30, 'B'}}, {80, 30}},
  };
  for (const Case& c : cases) {
    const qv::ResidueConfidences read = qv::confidenceFromBFactors(atomsOf(c.atoms));
    EXPECT_EQ(read.note, "") << c.what;
    // Stops here on a size mismatch, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(read.residues.size(), c.residues.size()) << c.what;
    // The mean is expected over residues, not atoms: the first case gives (92 + 61) / 2 = 76.5,
    // while its five atoms average 68.6.
    double sum = 0;
    for (std::size_t i = 0; i < c.residues.size(); ++i) {
      EXPECT_NEAR(read.residues[i], c.residues[i], 1e-12) << c.what << " residue " << i;
      sum += c.residues[i];
    }
    ASSERT_TRUE(read.mean()) << c.what;
    EXPECT_NEAR(*read.mean(), sum / static_cast<double>(c.residues.size()), 1e-12) << c.what;
  }
}

TEST(BFactorConfidence, BFactorsThatAreNoConfidenceGiveANoteAndNoValue) {
  // NaN compares false with both 0 and 100, so a plain below-or-above test would let it through;
  // its case requires the out-of-range note.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<Atom> atoms;
    const char* note;
  };
  const Case cases[] = {
      {{{"CA", 1, 0}, {"CB", 1, 0}, {"CA", 2, 0}}, "no confidence: every B-factor is 0"},
      {{{"CA", 1, 20}, {"CA", 2, 20}}, "no confidence: every B-factor is 20"},
      {{{"CA", 1, 35}, {"CA", 2, 150.5}}, "no confidence: a B-factor of 150.5 lies outside 0-100"},
      {{{"CA", 1, -2}, {"CA", 2, 50}}, "no confidence: a B-factor of -2 lies outside 0-100"},
      {{{"CA", 1, 50}, {"CA", 2, nan}}, "no confidence: a B-factor of nan lies outside 0-100"},
      {{}, "no confidence: no atoms"},
  };
  for (const Case& c : cases) {
    const qv::ResidueConfidences read = qv::confidenceFromBFactors(atomsOf(c.atoms));
    // The whole text is compared, so number formatting counts too: 20 and -2 without decimals,
    // 150.5 with one.
    EXPECT_EQ(read.note, c.note);
    EXPECT_TRUE(read.residues.empty()) << c.note;
    EXPECT_FALSE(read.mean()) << c.note;
  }
}

}  // namespace
