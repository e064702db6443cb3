// A self-contained SVG line plot of a residue profile along the chain, with
// axes and labels: each residue's z and its running mean local_z (what the
// report colours and lists residues by), or, for tables without residue
// norms, each residue's energy and its running mean.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "plots/svg_plot.hpp"
#include "qv/qv.hpp"

namespace qv {

// The values a plot's y axis holds, lowest to highest.
struct ValueRange {
  double lo = 0, hi = 0;
};

struct PlotOptions {
  std::string title;
  std::string subtitle;
  std::size_t window = kDefaultWindow;  // residues in the running mean; odd, centred
  double width = 1000;                  // of the document, the plot spanning it but for its margins
  // Energy even where every residue has local_z: the raw shares, to see
  // which residues carry a total.
  bool energy = false;
  // local_z above which a residue is strained, drawn as a line; none: not drawn.
  std::optional<double> strainThreshold;
  // What the y axis holds at least (the values of every plot of a page, so
  // that their heights compare); the plot's own values and zero always show.
  std::optional<ValueRange> range;
  // Each residue's confidence (ResidueScore::confidence, 0-100) as a track
  // of its own below the profile, on the same residue axis; drawn when any
  // residue has one.
  bool confidence = false;
  // A second panel below the profile, such as the structure among natives;
  // its position is set by the plot.
  std::optional<PlotPanel> below;
};

// The title and subtitle of a structure's profile, as qv profile and qv
// report show it: `label` names the structure among others (distinctLabels),
// `score` is the program's result the residues share out.
PlotOptions profilePlotOptions(const std::string& label, int model, Program program,
                               const ProgramScore& score, std::size_t residues, std::size_t window);

// Whether the plot of these residues shows local_z (every residue has it
// and energy is not asked for) rather than energy.
bool plotsLocalZ(const std::vector<ResidueScore>& residues, const PlotOptions& options);

// The lowest and highest value the plot of these residues draws.
ValueRange plottedRange(const std::vector<ResidueScore>& residues, const PlotOptions& options);

// The SVG document of the profile. Each residue has a rect of
// class "residue" over its column of the plot, which says what it is on
// hover (its title) and carries its row's index in `residues` as
// data-residue, by which a page that shows the plot finds it.
std::string profileSvg(const std::vector<ResidueScore>& residues, const PlotOptions& options);

}  // namespace qv
