// The count tables of one folder, read once and then shared read-only by
// every scorer of a run, whatever the number of structures or threads.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/table3d.hpp"
#include "orientation/orientation_state.hpp"
#include "qv/program.hpp"

namespace qv {

// A table file by its name in the folder and the SHA-256 of the bytes read.
struct TableDigest {
  std::string name;    // one of the programs' tables (structure/program_description.hpp)
  std::string sha256;  // as sha256sum prints it
};

struct TableSet {
  // Whose tables were read: data.dat for calQV, qv.dat and scb.dat for calQVSCB4.
  std::optional<Program> programs;
  IntTable3D basicCounts;        // data.dat: the distance counts of calQV
  IntTable3D extendedCounts;     // qv.dat: the distance counts of calQVSCB4
  OrientationState orientation;  // scb.dat, with the totals of every type pair
  // data.dat and qv.dat hold the same counts, so the two programs' distance
  // potentials for one residue count are the same table.
  bool sameDistanceCounts = false;
  std::vector<TableDigest> digests;  // of the tables read, in the order data.dat, qv.dat, scb.dat
};

// Reads the tables of `programs` (tableNames, in that order) from `folder`, with the scorers' own readers,
// and the SHA-256 of each from the same open file. Throws TableError as they do; a table that is not a
// regular file is one that cannot be opened.
TableSet loadTableSet(const std::filesystem::path& folder, Program programs);

// Opens the table `name` for reading from its start, setting `shownAs` to
// what messages call it; returns the descriptor (closed once read) or -1.
using TableOpener = std::function<int(const char* name, std::string& shownAs)>;

// The same from tables that need not lie in a folder (made in memory).
TableSet loadTableSet(const TableOpener& open, Program programs);

// The SHA-256 of `digests` listed as sha256sum lists files ("<hex>  <name>\n"
// each): what `sha256sum data.dat qv.dat scb.dat | sha256sum` prints in the
// table folder. It names a table set in one word.
std::string tableSetFingerprint(const std::vector<TableDigest>& digests);

}  // namespace qv
