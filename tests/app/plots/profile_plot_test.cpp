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

// local_z is plotted when every residue has it, with the strain threshold
// drawn; one residue without it, or energy asked for, and the plot shows
// energy, where a threshold of local_z means nothing. A range given widens
// the axis to it.
TEST(ProfilePlot, PlotsLocalZWhenEveryResidueHasIt) {
  const auto residues = [](std::size_t withLocalZ) {
    std::vector<qv::ResidueScore> list(6);
    for (std::size_t i = 0; i < list.size(); ++i) {
      list[i].residue = static_cast<int>(i) + 1;
      list[i].total = -40.0 + 7 * static_cast<double>(i);
      list[i].z = 0.3 * static_cast<double>(i) - 0.5;
      if (i < withLocalZ) list[i].localZ = 0.2 * static_cast<double>(i);
    }
    return list;
  };
  const struct {
    std::size_t withLocalZ;
    bool energy, localZ;
  } cases[] = {{6, false, true}, {6, true, false}, {5, false, false}, {0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.withLocalZ) + (c.energy ? ", energy" : ""));
    qv::PlotOptions options;
    options.strainThreshold = 0.89;
    options.energy = c.energy;
    const std::vector<qv::ResidueScore> list = residues(c.withLocalZ);
    EXPECT_EQ(qv::plotsLocalZ(list, options), c.localZ);
    const std::string svg = qv::profileSvg(list, options);
    EXPECT_EQ(svg.find("local_z (higher is more strained)") != std::string::npos, c.localZ);
    EXPECT_EQ(svg.find("Energy per residue (kcal/mol)") != std::string::npos, !c.localZ);
    EXPECT_EQ(svg.find("class=\"threshold\" data-value=\"0.8900\"") != std::string::npos, c.localZ);
    const qv::ValueRange own = qv::plottedRange(list, options);
    if (c.localZ)
      EXPECT_EQ((std::pair{own.lo, own.hi}), (std::pair{-0.5, 1.0}));  // the z of residues 1 and 6
    else
      EXPECT_EQ((std::pair{own.lo, own.hi}), (std::pair{-40.0, 0.0}));  // zero always shows
  }
  // The page's range: an axis from -4 to 4 on a plot whose own values span less.
  qv::PlotOptions options;
  options.range = qv::ValueRange{-3.2, 3.9};
  const std::string svg = qv::profileSvg(residues(6), options);
  for (const char* tick : {">-4</text>", ">4</text>"}) EXPECT_NE(svg.find(tick), std::string::npos) << tick;
}

}  // namespace
