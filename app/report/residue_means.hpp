// The value per residue that qv profile writes as B-factors and qv report
// sends with each residue: its own total, or the running mean of the totals.
#pragma once

#include <cstddef>
#include <vector>

#include "qv/qv.hpp"

namespace qv::tool {

// Each residue's total (window 0), or their running mean over `window`
// residues within its chain run: one value per row of the profile.
std::vector<double> residueMeans(const std::vector<ResidueScore>& residues, std::size_t window);

}  // namespace qv::tool
