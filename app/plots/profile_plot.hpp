// A self-contained SVG line plot of a residue profile: the energy of each
// residue along the chain and its running mean, with axes and labels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "qv/qv.hpp"
#include "plots/svg_plot.hpp"

namespace qv {

struct PlotOptions {
  std::string title;
  std::string subtitle;
  std::size_t window = 9;  // residues in the running mean; odd, centred
  // A second panel below the profile, such as the structure among natives;
  // its position is set by the plot.
  std::optional<PlotPanel> below;
};

// Means of `values` over a window centred on each value, cut short at the
// ends; values of different chains are never mixed (`breaks` holds the first
// index of every chain but the first).
std::vector<double> runningMean(const std::vector<double>& values, const std::vector<std::size_t>& breaks,
                                std::size_t window);

// The SVG document of the per-residue totals.
std::string profileSvg(const std::vector<ResidueScore>& residues, const PlotOptions& options);

}  // namespace qv
