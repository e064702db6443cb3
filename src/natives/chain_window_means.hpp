// Means over a running window of residues that never reach across the end
// of a chain run: local_z, the strain thresholds and the profiles' running
// means all take them this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// The residues a window spans: made odd, at least one.
std::size_t centredWindow(std::size_t window);

// Means of `values` over `window` residues (made odd) centred on each, cut
// short at the ends of chain runs (consecutive values of one key in
// `chainRuns`); residues of different runs are never mixed.
std::vector<double> chainWindowMeans(const std::vector<std::int32_t>& chainRuns,
                                     const std::vector<double>& values, std::size_t window);

}  // namespace qv
