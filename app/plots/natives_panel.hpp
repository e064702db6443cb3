// The picture of one structure among the natives of a table set: their
// energy per residue against size, the expected value and bands of one and
// two spreads, and the structure marked with its z-score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv/qv.hpp"
#include "plots/svg_plot.hpp"

namespace qv {

// `natives` are those of `program`, `Nres` and `total` the structure's
// result by that program.
PlotPanel nativesPanel(const Natives& natives, Program program, std::int32_t Nres, double total);

}  // namespace qv
