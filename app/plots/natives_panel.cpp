/*
 * Builds the data of a panel that sets one structure's energy per residue among a table set's
 * natives: a cloud of natives, five curves made from their expected value and spread, and a mark
 * at the structure. It writes no SVG; the PlotPanel it returns goes to the functions that draw
 * panels. The sizes are gathered first, since the curves run from the smallest to the largest of
 * them.
 */
#include "plots/natives_panel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv {

PlotPanel nativesPanel(const Natives& natives, Program program, StructureEnergy structure,
                       const std::vector<StructureEnergy>& alongside) {
  const auto [Nres, total] = structure;
  const double z = natives.z(Nres, total);
  PlotPanel panel;
  panel.height = 320;
  panel.logX = true;
  char figures[160];
  std::snprintf(figures, sizeof figures, "%s z = %.2f among %zu training natives", programName(program), z,
                natives.fitted());
  panel.title = figures;
  std::snprintf(figures, sizeof figures,
                "expected %.1f kcal/mol per residue at %d residues, spread %.1f; z < 0 is more favourable",
                natives.expectedPerResidue(Nres), Nres, natives.spread());
  panel.subtitle = figures;
  panel.xTitle = "Residues (log scale)";
  panel.yTitle = "Energy per residue (kcal/mol)";

  PointSeries cloud;
  cloud.colour = "#7f8c99";
  cloud.radius = 1.8;
  cloud.opacity = 0.45;
  cloud.label = "training natives";
  cloud.className = "natives";
  // At least 1, because the size axis is logarithmic and the curves below divide by lowest.
  double lowest = std::max(Nres, 1), highest = lowest;
  for (const StructureEnergy& other : alongside)
    lowest = std::min<double>(lowest, std::max(other.Nres, 1)),
    highest = std::max<double>(highest, other.Nres);
  for (const NativeScore& e : natives.scores()) {
    cloud.points.push_back({static_cast<double>(e.Nres), e.total / e.Nres});
    lowest = std::min<double>(lowest, e.Nres), highest = std::max<double>(highest, e.Nres);
  }
  panel.points.push_back(std::move(cloud));

  // The expected value and the bands, over the sizes drawn.
  const struct {
    double spreads;
    const char* colour;
    const char* dash;
    // Empty for the lower band of a pair, so that the legend names each pair once.
    const char* label;
  } bands[] = {{0, "#1f5fbf", "", "expected"},
               {1, "#1f5fbf", "6 4", "1 spread"},
               {-1, "#1f5fbf", "6 4", ""},
               {2, "#9467bd", "2 4", "2 spreads"},
               {-2, "#9467bd", "2 4", ""}};
  for (const auto& band : bands) {
    LineSeries line;
    line.colour = band.colour, line.dash = band.dash, line.label = band.label;
    line.width = band.spreads == 0 ? 2.2 : 1.4;
    for (int k = 0; k <= 60; ++k) {
      // Sizes at equal ratios, so that the 61 points are evenly spaced on the log axis: from 50 to
      // 800 residues, k = 30 gives 50 * 16^0.5 = 200.
      const double N = lowest * std::pow(highest / lowest, k / 60.0);
      line.points.push_back({N, natives.expectedPerResidue(N) + band.spreads * natives.spread()});
    }
    panel.lines.push_back(std::move(line));
  }

  MarkedPoint mark;
  mark.at = {static_cast<double>(Nres), total / std::max(Nres, 1)};
  std::snprintf(figures, sizeof figures, "this structure, z = %.2f", z);
  mark.text = figures;
  mark.textAtTop = true;
  panel.marks.push_back(mark);
  if (alongside.empty()) return panel;
  // The ranges of a panel that marks every structure alongside.
  PlotPanel all = panel;
  for (const StructureEnergy& other : alongside)
    all.marks.push_back({{static_cast<double>(other.Nres), other.total / std::max(other.Nres, 1)}, "", ""});
  // Only the ranges of the copy are kept. Its extra marks have stretched them to hold every
  // structure alongside, while panel still has a single mark to draw.
  all = withRanges(std::move(all));
  panel.xRange = all.xRange, panel.yRange = all.yRange;
  return panel;
}

}  // namespace qv
