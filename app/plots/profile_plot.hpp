// A self-contained SVG line plot of a residue profile: the energy of each
// residue along the chain and its running mean, with axes and labels.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plots/svg_plot.hpp"
#include "qv/qv.hpp"

namespace qv {

struct PlotOptions {
  std::string title;
  std::string subtitle;
  std::size_t window = kDefaultWindow;  // residues in the running mean; odd, centred
  double width = 1000;                  // of the document, the plot spanning it but for its margins
  // A second panel below the profile, such as the structure among natives;
  // its position is set by the plot.
  std::optional<PlotPanel> below;
};

// The title and subtitle of a structure's profile, as qv profile and qv
// report show it: `label` names the structure among others (distinctLabels),
// `score` is the program's result the residues share out.
PlotOptions profilePlotOptions(const std::string& label, int model, Program program,
                               const ProgramScore& score, std::size_t residues, std::size_t window);

// The SVG document of the per-residue totals. Each residue has a rect of
// class "residue" over its column of the plot, which says what it is on
// hover (its title) and carries its row's index in `residues` as
// data-residue, by which a page that shows the plot finds it.
std::string profileSvg(const std::vector<ResidueScore>& residues, const PlotOptions& options);

}  // namespace qv
