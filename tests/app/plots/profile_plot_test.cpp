// Text in the plot that would break the SVG, and the plot as its readers parse it.
#include "plots/profile_plot.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ProfilePlot, TextIsEscapedAndEveryChainDrawn) {
  std::vector<qv::ResidueScore> residues;
  for (int i = 0; i < 12; ++i) {
    qv::ResidueScore& r = residues.emplace_back();
    r.chain = i < 8 ? "A" : "<B>";
    r.chainRun = i < 8 ? 0 : 1;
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
