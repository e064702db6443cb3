// The plot's running mean, and text in the plot that would break the SVG.
#include "plots/profile_plot.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProfilePlot, RunningMeanIsCentredCutAtEndsAndKeptWithinChains) {
  const std::vector<double> values = {1, 2, 3, 4, 5, 10, 20};
  const struct {
    std::vector<std::size_t> breaks;
    std::size_t window;
    std::vector<double> means;
  } cases[] = {
      {{}, 1, {1, 2, 3, 4, 5, 10, 20}},
      {{}, 3, {1.5, 2, 3, 4, 19.0 / 3, 35.0 / 3, 15}},
      {{5}, 3, {1.5, 2, 3, 4, 4.5, 15, 15}},
      {{}, 99, {45.0 / 7, 45.0 / 7, 45.0 / 7, 45.0 / 7, 45.0 / 7, 45.0 / 7, 45.0 / 7}},
  };
  for (const auto& c : cases) {
    const std::vector<double> means = qv::runningMean(values, c.breaks, c.window);
    ASSERT_EQ(means.size(), c.means.size());
    for (std::size_t i = 0; i < means.size(); ++i) EXPECT_DOUBLE_EQ(means[i], c.means[i]) << "at " << i;
  }
}

TEST(ProfilePlot, TextIsEscapedAndEveryChainDrawn) {
  std::vector<qv::ResidueScore> residues;
  for (int i = 0; i < 12; ++i) {
    qv::ResidueScore& r = residues.emplace_back();
    r.chain = i < 8 ? "A" : "<B>";
    r.residue = i + 1;
    r.total = (i % 3) - 1.5;
  }
  qv::PlotOptions options;
  options.title = "a&b <model> \"1\"";
  const std::string svg = qv::profileSvg(residues, options);
  EXPECT_NE(svg.find("a&amp;b &lt;model&gt; &quot;1&quot;"), std::string::npos);
  EXPECT_EQ(svg.find("<model>"), std::string::npos);
  EXPECT_NE(svg.find("chain &lt;B&gt;"), std::string::npos);
  // Per chain one line of the residues and one of the running mean.
  std::size_t lines = 0;
  for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
    ++lines;
  EXPECT_EQ(lines, 4u);
}

}  // namespace
