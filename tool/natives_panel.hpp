// The picture of one structure among the natives of a table set: their
// energy per residue against size, the expected value and bands of one and
// two spreads, and the structure marked with its z-score.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tool/native_reference.hpp"
#include "tool/size_model.hpp"
#include "tool/svg_plot.hpp"

namespace qv {

// `calQVSCB4` picks whose energies of the natives are drawn; `model` is
// that program's size model, `Nres` and `total` the structure's result.
PlotPanel nativesPanel(const std::vector<NativeEntry>& natives, bool calQVSCB4, const SizeModel& model,
                       std::int32_t Nres, double total);

}  // namespace qv
