// Reads the orientation count file into numcount.
#pragma once

#include <string>

#include "base/count_lines.hpp"
#include "orientation/orientation_state.hpp"

namespace qv {

// Fills numcount(k, j, x) for block types 0..19 and bins 0..2703. Throws
// TableError when the file cannot be opened or read as laid out, and when
// the counts of one type pair sum beyond 32 bits.
void readOrientationCounts(OrientationState& state, const std::string& fileName);
// The same from a reader that is already open.
void readOrientationCounts(OrientationState& state, CountLineReader& lines);

}  // namespace qv
