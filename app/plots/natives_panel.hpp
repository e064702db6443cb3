// The picture of one structure among the natives of a table set: their
// energy per residue against size, the expected value and bands of one and
// two spreads, and the structure marked with its z-score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plots/svg_plot.hpp"
#include "qv/qv.hpp"

namespace qv {

// A structure's result by a program: its residues and energy.
struct StructureEnergy {
  std::int32_t Nres = 0;
  double total = 0;
};

// `natives` are those of `program`, `structure` the structure's result by
// that program. With `alongside` (such as the other models of a page) the
// bands span their sizes too and the ranges are made to hold them all:
// panels of every structure of `alongside` then share one frame
// (panelFrameSvg) and differ by their overlay (panelOverlaySvg).
PlotPanel nativesPanel(const Natives& natives, Program program, StructureEnergy structure,
                       const std::vector<StructureEnergy>& alongside = {});

}  // namespace qv
