// Decoy-discrimination figures from energies and labels.
#include "tool/decoy_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

TEST(DecoyEvaluation, LabelFilesOfBothShapesAreRead) {
  std::string column;
  std::istringstream casp(
      "model\ttarget\tnative\ttm_score\tgdt_ts\nT1.pdb\tT1\t1\t1.0000\t1.0\nT1_a.pdb\tT1\t0\t0.4\t0.3\n");
  const std::vector<qv::LabelledModel> a = qv::readLabels(casp, "", column);
  EXPECT_EQ(column, "tm_score");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_TRUE(a[0].native);
  EXPECT_EQ(a[1].target, "T1");
  EXPECT_DOUBLE_EQ(a[1].label, 0.4);

  // No target or native column: the model at rmsd 0 is the native.
  std::istringstream rmsd("model\trmsd\r\nn.pdb\t0.000\r\nd.pdb\t6.441\r\n");
  const std::vector<qv::LabelledModel> b = qv::readLabels(rmsd, "", column);
  EXPECT_EQ(column, "rmsd");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(b[0].native);
  EXPECT_FALSE(b[1].native);
  EXPECT_DOUBLE_EQ(b[1].label, 6.441);

  std::istringstream bad("model\trmsd\nn.pdb\tabc\n");
  EXPECT_THROW(qv::readLabels(bad, "", column), std::runtime_error);
  std::istringstream missing("model\ttm_score\n");
  EXPECT_THROW(qv::readLabels(missing, "gdt_ts", column), std::runtime_error);
}

TEST(DecoyEvaluation, FiguresPerTargetAndOverall) {
  // Target A: native -10 below decoys -4, -6, -8 (mean -6, population sd
  // 1.633), energies falling as the label rises (r = -1). Target B: the
  // native is not first; one model could not be scored.
  const std::vector<qv::LabelledModel> models = {
      {"a0", "A", true, 1.0}, {"a1", "A", false, 0.2}, {"a2", "A", false, 0.4}, {"a3", "A", false, 0.6},
      {"b0", "B", true, 1.0}, {"b1", "B", false, 0.3}, {"b2", "B", false, 0.5}, {"b3", "B", false, 0.9}};
  const std::vector<double> energies = {-10, -4, -6, -8, -5, -7, -3, NAN};
  const qv::Evaluation evaluation = qv::evaluate(models, energies);
  ASSERT_EQ(evaluation.targets.size(), 2u);
  const qv::TargetFigures& a = evaluation.targets[0];
  EXPECT_TRUE(a.nativeFirst);
  EXPECT_NEAR(a.nativeZ, -4.0 / std::sqrt(8.0 / 3.0), 1e-12);
  EXPECT_NEAR(a.pearson, -1.0, 1e-12);
  const qv::TargetFigures& b = evaluation.targets[1];
  EXPECT_EQ(b.decoys, 2u);
  EXPECT_FALSE(b.nativeFirst);
  EXPECT_NEAR(b.nativeZ, 0.0, 1e-12);  // -5 is the decoys' mean
  EXPECT_NEAR(b.pearson, 1.0, 1e-12);
  EXPECT_EQ(evaluation.natives, 2u);
  EXPECT_EQ(evaluation.nativesFirst, 1u);
  EXPECT_NEAR(evaluation.meanZ, a.nativeZ / 2, 1e-12);
  EXPECT_NEAR(evaluation.meanPearson, 0.0, 1e-12);
}

}  // namespace
