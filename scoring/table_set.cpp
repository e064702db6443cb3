#include "scoring/table_set.hpp"

#include <cstring>

#include "distance/distance_counts.hpp"
#include "distance/distance_state.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"

namespace qv {

namespace {

IntTable3D readCounts(const std::filesystem::path& file) {
  DistanceState state;
  state.BIN = static_cast<std::int32_t>(kDistanceBins);
  state.countptr = new3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
  readDistanceCounts(state, file.string());
  return std::move(state.countptr);
}

}  // namespace

TableSet loadTableSet(const std::filesystem::path& folder, bool basic, bool extended) {
  TableSet tables;
  if (basic) {
    tables.basicCounts = readCounts(folder / "data.dat");
    tables.hasBasic = true;
  }
  if (extended) {
    tables.extendedCounts = readCounts(folder / "qv.dat");
    AllocateMemory(tables.orientation);
    readOrientationCounts(tables.orientation, (folder / "scb.dat").string());
    BuildSCB(tables.orientation);
    tables.hasExtended = true;
  }
  if (basic && extended)
    tables.sameDistanceCounts =
        std::memcmp(tables.basicCounts.row(0, 0), tables.extendedCounts.row(0, 0),
                    kTypeSlots * kTypeSlots * kDistanceBins * sizeof(std::int32_t)) == 0;
  return tables;
}

}  // namespace qv
