// The size model: a robust line of energy per residue against ln N, one
// spread, held at the ends, never a spread near zero.
#include "natives/size_model.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Natives on e = -20 - 18 ln N with residuals of spread 10 (a symmetric,
// normal-like set of deviates) and, when asked, a tenth of them far off.
struct Natives {
  std::vector<std::int32_t> Nres;
  std::vector<double> totals;
};

Natives natives(bool outliers) {
  // Quantiles of the standard normal distribution, so that the residuals'
  // median absolute deviation is that of a spread of 1.
  const double deviates[] = {-1.645, -1.036, -0.674, -0.385, -0.126, 0.126, 0.385, 0.674, 1.036, 1.645};
  Natives n;
  for (int size = 40; size <= 1200; size += 17)
    for (int k = 0; k < 10; ++k) {
      double e = -20 - 18 * std::log(size) + 10 * deviates[(k + size) % 10];
      if (outliers && k == 3) e += 150;  // a damaged entry: far less favourable
      n.Nres.push_back(size);
      n.totals.push_back(e * size);
    }
  return n;
}

TEST(SizeModel, RecoversTheLineAndSpreadDespiteOutliers) {
  for (const bool outliers : {false, true}) {
    const Natives n = natives(outliers);
    const auto model = qv::fitSizeModel(n.Nres, n.totals);
    ASSERT_TRUE(model);
    SCOPED_TRACE(outliers ? "with outliers" : "clean");
    EXPECT_EQ(model->natives, n.Nres.size());
    EXPECT_NEAR(model->meanSlope, -18, 0.6);
    EXPECT_NEAR(model->expectedPerResidue(200), -20 - 18 * std::log(200), 1.0);
    EXPECT_NEAR(model->spread, 10, outliers ? 1.5 : 0.5);
    // A structure two spreads above natives of its size has z near 2.
    const double e = model->expectedPerResidue(300) + 2 * model->spread;
    EXPECT_NEAR(model->z(300, e * 300), 2, 1e-9);
  }
}

TEST(SizeModel, HoldsAtTheEndsAndNeverDividesByNothing) {
  const Natives n = natives(false);
  const auto model = qv::fitSizeModel(n.Nres, n.totals);
  ASSERT_TRUE(model);
  // Beyond the natives' sizes the model takes its value at the edge.
  EXPECT_EQ(model->expectedPerResidue(3), model->expectedPerResidue(std::exp(model->xLow)));
  EXPECT_EQ(model->expectedPerResidue(1e6), model->expectedPerResidue(std::exp(model->xHigh)));
  EXPECT_TRUE(std::isfinite(model->z(1, -50)));
  EXPECT_TRUE(std::isfinite(model->z(0, -50)));

  const struct {
    const char* name;
    std::vector<std::int32_t> Nres;
    std::vector<double> totals;
  } few[] = {{"one native", {120}, {-12000}},
             {"identical natives", {80, 80, 80}, {-8000, -8000, -8000}},
             {"one size", {100, 100, 100, 100}, {-9000, -10000, -11000, -12000}},
             {"unusable energies", {100, 0, 50}, {-9000, -5000, NAN}}};
  for (const auto& c : few) {
    SCOPED_TRACE(c.name);
    const auto fitted = qv::fitSizeModel(c.Nres, c.totals);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->meanSlope, 0);
    EXPECT_GE(fitted->spread, qv::kMinSpread);
    EXPECT_TRUE(std::isfinite(fitted->z(c.Nres[0], c.totals[0])));
    EXPECT_TRUE(std::isfinite(fitted->z(5000, -1e6)));
  }
  EXPECT_FALSE(qv::fitSizeModel({}, {}));
  EXPECT_FALSE(qv::fitSizeModel({0}, {-5}));
}

}  // namespace
