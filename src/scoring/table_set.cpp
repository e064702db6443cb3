/*
 * Loads count tables into one TableSet and records a digest for each file read. Both ways in meet
 * in the overload that takes an opener; the folder version only supplies one that joins folder and
 * name. Each table passes through one helper that opens, parses, hashes and records it, and an
 * exception at any stage leaves the caller with no set rather than a partial one. The order of
 * loading is the order of the digests, on which the fingerprint depends.
 */
#include "scoring/table_set.hpp"

#include <cstring>

#include "base/messages.hpp"
#include "base/regular_file.hpp"
#include "distance/distance_counts.hpp"
#include "distance/distance_state.hpp"
#include "orientation/orientation_counts.hpp"
#include "orientation/orientation_potential.hpp"
#include "scoring/sha256.hpp"
#include "structure/program_description.hpp"

namespace qv {

namespace {

// The digest is of the very bytes parsed, seen as the reader reads them, and
// then of the rest of the file: a table rewritten while it is read gives a
// digest of neither version, never the old one's beside the new counts.
template <class Read>
void readTable(const TableOpener& open, const char* name, std::vector<TableDigest>& digests,
               const Read& read) {
  // Declared before the reader, whose callback writes into it, so that it outlives the reader.
  Sha256 sha;
  std::string shownAs;
  const int fd = open(name, shownAs);
  if (fd < 0) throw TableError(messages::unableToOpen(shownAs));
  CountLineReader lines(fd, shownAs, [&](const char* bytes, std::size_t size) { sha.update(bytes, size); });
  read(lines);
  lines.readToEnd();
  digests.push_back({name, sha.hex()});
}

IntTable3D readCounts(const TableOpener& open, const char* name, std::vector<TableDigest>& digests) {
  DistanceState state;
  state.BIN = static_cast<std::int32_t>(kDistanceBins);
  state.countptr = new3d(kTypeSlots, kTypeSlots, static_cast<std::size_t>(state.BIN));
  readTable(open, name, digests, [&](CountLineReader& lines) { readDistanceCounts(state, lines); });
  // Only the count table leaves this scratch state. The move is spelled out because a member of a
  // local object is not moved on return by itself.
  return std::move(state.countptr);
}

}  // namespace

TableSet loadTableSet(const std::filesystem::path& folder, Program programs) {
  return loadTableSet(
      [&](const char* name, std::string& shownAs) {
        shownAs = (folder / name).string();
        const RegularFile file = openRegularFile(shownAs);
        return file.fd;
      },
      programs);
}

TableSet loadTableSet(const TableOpener& open, Program programs) {
  TableSet tables;
  const ProgramDescription &calQV = describe(Program::calQV), &calQVSCB4 = describe(Program::calQVSCB4);
  const bool basic = runsCalQV(programs), extended = runsCalQVSCB4(programs);
  if (basic) tables.basicCounts = readCounts(open, calQV.tables()[0], tables.digests);
  if (extended) {
    tables.extendedCounts = readCounts(open, calQVSCB4.tables()[0], tables.digests);
    AllocateMemory(tables.orientation);
    readTable(open, calQVSCB4.tables()[1], tables.digests,
              [&](CountLineReader& lines) { readOrientationCounts(tables.orientation, lines); });
    // Needs the counts just read, and runs once here so that scorers can share the result
    // read-only.
    BuildSCB(tables.orientation);
  }
  tables.programs = programs;
  // With one program loaded the flag stays false. The single memcmp from row(0, 0) relies on the
  // table being one contiguous block.
  if (basic && extended)
    tables.sameDistanceCounts =
        std::memcmp(tables.basicCounts.row(0, 0), tables.extendedCounts.row(0, 0),
                    kTypeSlots * kTypeSlots * kDistanceBins * sizeof(std::int32_t)) == 0;
  return tables;
}

std::string tableSetFingerprint(const std::vector<TableDigest>& digests) {
  std::string listing;
  // A set loaded for one program lists fewer tables, so its fingerprint differs from that of the
  // full set.
  for (const TableDigest& digest : digests) listing += digest.sha256 + "  " + digest.name + '\n';
  return sha256Hex(listing);
}

}  // namespace qv
