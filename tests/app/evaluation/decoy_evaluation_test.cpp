// Decoy-discrimination figures from energies and labels.
#include "evaluation/decoy_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <tuple>

#include "qv/error.hpp"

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

  // No target or native column: no native, unless the model at rmsd 0 is
  // asked to be one. CRLF line ends and a UTF-8 byte order mark, as an
  // editor may save the file, are read as plain text.
  for (const auto& [byLabel, bom] : {std::pair{false, ""}, {true, ""}, {true, "\xEF\xBB\xBF"}}) {
    std::istringstream rmsd(std::string(bom) + "model\trmsd\r\nn.pdb\t0.000\r\nd.pdb\t6.441\r\n");
    const std::vector<qv::LabelledModel> b = qv::readLabels(rmsd, "", column, byLabel);
    EXPECT_EQ(column, "rmsd");
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].native, byLabel);
    EXPECT_EQ(b[0].nativeByLabel, byLabel);
    EXPECT_FALSE(b[1].native);
    EXPECT_DOUBLE_EQ(b[1].label, 6.441);
  }

  // A label that is no finite number would rank nowhere (NaN breaks the
  // sort of the ranks) and spoil every figure of its target: refused.
  for (const char* label : {"abc", "nan", "inf", "-inf"}) {
    std::istringstream bad(std::string("model\trmsd\nn.pdb\t") + label + "\n");
    EXPECT_THROW(qv::readLabels(bad, "", column), qv::InputError) << label;
  }
  // A column missing is named with the columns there are.
  for (const auto& [text, asked, said] :
       {std::tuple{"model\ttm_score\n", "gdt_ts", "no 'gdt_ts' column; its columns are 'model', 'tm_score'"},
        {"model tm_score\n", "", "no 'model' column; its columns are 'model tm_score'"}}) {
    std::istringstream missing(text);
    try {
      qv::readLabels(missing, asked, column);
      ADD_FAILURE() << text;
    } catch (const qv::InputError& error) {
      EXPECT_NE(std::string(error.what()).find(said), std::string::npos) << error.what();
    }
  }
  // A second native of a target.
  std::istringstream twice("model\ttarget\tnative\ttm_score\na\tT\t1\t1\nb\tT\t1\t0.9\n");
  EXPECT_THROW(qv::readLabels(twice, "", column), qv::InputError);
}

TEST(DecoyEvaluation, FiguresPerTargetAndOverall) {
  // Target A: native -10 below decoys -4, -6, -8 (mean -6, population sd
  // 1.633), energies falling as the label rises (r = -1). Target B: the
  // native is not first; one model could not be scored. Target C: no
  // native, decoys of one energy (no r). Target D: a native whose decoys
  // have one energy (no Z).
  const std::vector<qv::LabelledModel> models = {
      {"a0", "A", true, false, 1.0},  {"a1", "A", false, false, 0.2}, {"a2", "A", false, false, 0.4},
      {"a3", "A", false, false, 0.6}, {"b0", "B", true, false, 1.0},  {"b1", "B", false, false, 0.3},
      {"b2", "B", false, false, 0.5}, {"b3", "B", false, false, 0.9}, {"c1", "C", false, false, 0.3},
      {"c2", "C", false, false, 0.5}, {"d0", "D", true, false, 1.0},  {"d1", "D", false, false, 0.5},
      {"d2", "D", false, false, 0.7}};
  const std::vector<double> energies = {-10, -4, -6, -8, -5, -7, -3, NAN, -2, -2, -9, -1, -1};
  const qv::Evaluation evaluation = qv::evaluate(models, energies);
  ASSERT_EQ(evaluation.targets.size(), 4u);
  const qv::TargetFigures& c = evaluation.targets[2];
  EXPECT_FALSE(c.ranked());
  EXPECT_TRUE(std::isnan(c.nativeZ));
  EXPECT_TRUE(std::isnan(c.pearson));
  const qv::TargetFigures& d = evaluation.targets[3];
  EXPECT_TRUE(d.ranked() && d.nativeFirst);
  EXPECT_TRUE(std::isnan(d.nativeZ));
  EXPECT_TRUE(std::isnan(d.pearson));
  EXPECT_TRUE(std::isnan(qv::pearson({1.0}, {2.0})));
  const qv::TargetFigures& a = evaluation.targets[0];
  EXPECT_TRUE(a.nativeFirst);
  EXPECT_NEAR(a.nativeZ, -4.0 / std::sqrt(8.0 / 3.0), 1e-12);
  EXPECT_NEAR(a.pearson, -1.0, 1e-12);
  const qv::TargetFigures& b = evaluation.targets[1];
  EXPECT_EQ(b.decoys, 2u);
  EXPECT_FALSE(b.nativeFirst);
  EXPECT_NEAR(b.nativeZ, 0.0, 1e-12);  // -5 is the decoys' mean
  EXPECT_NEAR(b.pearson, 1.0, 1e-12);
  // C has no native; D's native is ranked but has no Z.
  EXPECT_EQ(evaluation.natives, 3u);
  EXPECT_EQ(evaluation.nativesFirst, 2u);
  EXPECT_NEAR(evaluation.meanZ, a.nativeZ / 2, 1e-12);
  EXPECT_NEAR(evaluation.meanPearson, 0.0, 1e-12);
}

// How well the energy ranks a target's decoys: ties share their mean rank
// and, at the top, the pick; natives stay out; a label that falls as models
// improve (rmsd) is turned round.
TEST(DecoyEvaluation, RankingFiguresShareTiesAndLeaveNativesOut) {
  EXPECT_EQ(qv::ranks({3, 1, 3, 2}), (std::vector<double>{3.5, 1, 3.5, 2}));
  // Two decoys tie for the lowest energy: the best by label (0.9) and one
  // 0.4 below it. The rank correlation by hand: 3 / sqrt(4.5 * 5).
  const double rho = 3 / std::sqrt(22.5);
  const struct {
    const char* label;
    std::vector<double> labels;  // native first, then the decoys
    double lost;
  } cases[] = {{"tm_score", {1.0, 0.9, 0.1, 0.5, 0.6}, 0.2}, {"rmsd", {0.0, 1, 9, 5, 4}, 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<qv::LabelledModel> models;
    for (std::size_t i = 0; i < c.labels.size(); ++i)
      models.push_back({"m", "A", i == 0, false, c.labels[i]});
    // Target B: one decoy, no ranking to speak of. Target C: decoys of one
    // energy, so no rank correlation and each an equal share of the pick.
    models.push_back({"b", "B", false, false, 0.5});
    for (const double label : {0.2, 0.2, 0.8, 0.8}) models.push_back({"c", "C", false, false, label});
    const std::vector<double> energies = {-50, -3, -1, -3, -2, -7, -4, -4, -4, -4};
    const qv::Evaluation evaluation = qv::evaluate(models, energies, qv::higherIsBetter(c.label));
    const qv::TargetFigures &a = evaluation.targets[0], &b = evaluation.targets[1],
                            &cc = evaluation.targets[2];
    EXPECT_NEAR(a.spearman, rho, 1e-12);
    EXPECT_DOUBLE_EQ(a.bestPicked, 0.5);
    EXPECT_NEAR(a.labelLost, c.lost, 1e-12);
    EXPECT_TRUE(std::isnan(b.spearman) && std::isnan(b.bestPicked) && std::isnan(b.labelLost));
    EXPECT_TRUE(std::isnan(cc.spearman));
    EXPECT_DOUBLE_EQ(cc.bestPicked, 0.5);
    // The mean over the targets that have the figure.
    EXPECT_NEAR(evaluation.meanSpearman, rho, 1e-12);
    EXPECT_DOUBLE_EQ(evaluation.meanBestPicked, 0.5);
  }
}

}  // namespace
