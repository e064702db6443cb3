#include "scoring/table_set.hpp"

#include <unistd.h>

#include <cstring>

#include "distance/distance_counts.hpp"
#include "distance/distance_state.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "scoring/sha256.hpp"
#include "structure/regular_file.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

// A table is opened once, and hashed and read from the same open file, so
// that the digest is of the very bytes read even when the file is replaced
// meanwhile.
template <class Read>
void readTable(const std::filesystem::path& folder, const char* name, std::vector<TableDigest>& digests,
               const Read& read) {
  const std::string path = (folder / name).string();
  const RegularFile file = openRegularFile(path);
  if (file.fd < 0) throw CountFileError("Unable to open input file: " + path);
  CountLineReader lines(file.fd, path);
  // The digest is made beside the reading, from the same open file: pread
  // leaves the reader's offset alone.
  std::string digest;
  const std::size_t ran = runWorkers(2, [&](std::size_t worker) {
    if (worker == 0)
      read(lines);
    else
      digest = sha256OfFile(file.fd, path);
  });
  if (ran < 2) digest = sha256OfFile(file.fd, path);
  digests.push_back({name, std::move(digest)});
}

IntTable3D readCounts(const std::filesystem::path& folder, const char* name,
                      std::vector<TableDigest>& digests) {
  DistanceState state;
  state.BIN = static_cast<std::int32_t>(kDistanceBins);
  state.countptr = new3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
  readTable(folder, name, digests, [&](CountLineReader& lines) { readDistanceCounts(state, lines); });
  return std::move(state.countptr);
}

}  // namespace

TableSet loadTableSet(const std::filesystem::path& folder, bool basic, bool extended) {
  TableSet tables;
  if (basic) {
    tables.basicCounts = readCounts(folder, "data.dat", tables.digests);
    tables.hasBasic = true;
  }
  if (extended) {
    tables.extendedCounts = readCounts(folder, "qv.dat", tables.digests);
    AllocateMemory(tables.orientation);
    readTable(folder, "scb.dat", tables.digests,
              [&](CountLineReader& lines) { readOrientationCounts(tables.orientation, lines); });
    BuildSCB(tables.orientation);
    tables.hasExtended = true;
  }
  if (basic && extended)
    tables.sameDistanceCounts =
        std::memcmp(tables.basicCounts.row(0, 0), tables.extendedCounts.row(0, 0),
                    kTypeSlots * kTypeSlots * kDistanceBins * sizeof(std::int32_t)) == 0;
  return tables;
}

std::string tableSetFingerprint(const std::vector<TableDigest>& digests) {
  std::string listing;
  for (const TableDigest& digest : digests) listing += digest.sha256 + "  " + digest.name + '\n';
  return sha256Hex(listing);
}

}  // namespace qv
