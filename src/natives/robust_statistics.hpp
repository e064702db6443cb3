// The order statistics the residue norms are fitted with: a few badly
// placed residues in a native (a loop the crystal hardly fixes) move none
// of them.
#pragma once

#include <vector>

namespace qv {

// The median, the mean of the two middle values for an even count; `values`
// must not be empty.
double median(std::vector<double> values);

// 1.4826 x the median absolute deviation from `centre`: the standard
// deviation of normal values, robustly.
double scaledMad(const std::vector<double>& values, double centre);

// The value below which `share` of `values` lie (nearest rank); `values`
// must not be empty.
double nearestRankPercentile(std::vector<double> values, double share);

}  // namespace qv
