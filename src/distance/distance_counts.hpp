// Reads the distance count file into countptr.
#pragma once

#include <string>

#include "base/count_lines.hpp"
#include "distance/distance_state.hpp"

namespace qv {

// Fills countptr(k, j, b) for types 1..158 and bins 0..BIN-1 from `fileName`.
// Throws TableError when the file cannot be opened or read as laid out,
// and when a type pair has counts but none in the last bin (its potential
// would be minus infinity).
void readDistanceCounts(DistanceState& state, const std::string& fileName);
// The same from a reader that is already open.
void readDistanceCounts(DistanceState& state, CountLineReader& lines);

}  // namespace qv
