// The count tables of one folder, read once and then shared read-only by
// every scorer of a run, whatever the number of structures or threads.
#pragma once

#include <filesystem>

#include "distance/table3d.hpp"
#include "orientation/orientation_state.hpp"

namespace qv {

struct TableSet {
  bool hasBasic = false;         // data.dat was read
  bool hasExtended = false;      // qv.dat and scb.dat were read
  IntTable3D basicCounts;        // data.dat: the distance counts of calQV
  IntTable3D extendedCounts;     // qv.dat: the distance counts of calQVSCB4
  OrientationState orientation;  // scb.dat, with the totals of every type pair
  // data.dat and qv.dat hold the same counts, so the two programs' distance
  // potentials for one residue count are the same table.
  bool sameDistanceCounts = false;
};

// Reads "data.dat" when `basic`, "qv.dat" and "scb.dat" when `extended`, from
// `folder`, with the scorers' own readers. Throws CountFileError as they do.
TableSet loadTableSet(const std::filesystem::path& folder, bool basic, bool extended);

}  // namespace qv
