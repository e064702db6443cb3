// The residue norms fitted to natives: the robust centre and scale of each
// type's excess over the size model, and the strain thresholds.
#include "natives/residue_norm_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

qv::SizeModel flatModel(double perResidue) {
  qv::SizeModel model;
  model.xLow = 0, model.xHigh = 10;
  model.meanIntercept = perResidue;
  return model;
}

TEST(ResidueNormFit, FitIsTheMedianAndScaledMadOfEachTypesExcess) {
  // Two natives of the same size model (-2 per residue): ALA's excesses
  // 0..99 (median 49.5, MAD 25), GLY's three too few for a row of their own.
  qv::NativeResidues a, b;
  a.Nres = b.Nres = 100;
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
  EXPECT_EQ(norms->of("GLY").count, 103u);
  EXPECT_DOUBLE_EQ(norms->z("ALA", 49.5 - 2 + 1.4826 * 25, -2), 1.0);
  EXPECT_FALSE(qv::fitResidueNorms({}, flatModel(0)));
}

TEST(ResidueNormFit, StrainThresholdsAreTheNatives95thPercentileOfLocalZ) {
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

}  // namespace
