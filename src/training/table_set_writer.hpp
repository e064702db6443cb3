// Writes the three count files of a table set as one: a folder holds either
// its old set, untouched, or the complete new one, never a mix or a file cut
// short (a full disk or a file size limit met part-way).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qv {

struct TableSetCells {
  std::vector<std::int32_t> extended;     // qv.dat
  std::vector<std::int32_t> basic;        // data.dat
  std::vector<std::int32_t> orientation;  // scb.dat
};

// How the temporary files of a set begin: ".qv-train.qv.dat.a1B2c3". A run
// killed while writing leaves them; the next run into the folder removes
// them (see removeStaleTemporaries).
inline constexpr const char* kSetTemporaryPrefix = ".qv-train.";

// Creates `folder` when needed, writes every file to a temporary file in it
// (the tables, then the text files `beside`, each a name and its text),
// flushes them to disk, and only then renames them over the old ones. On any
// failure the temporaries are removed and OutputError says what
// failed; a failure once the tables are renamed also removes the old files of
// `beside`, which would describe other tables.
void writeTableSet(const std::filesystem::path& folder, const TableSetCells& cells,
                   const std::vector<std::pair<std::string, std::string>>& beside = {});

// Removes from `folder` the temporaries writeTableSet leaves when killed:
// regular files named as it names them, for one of the tables or of the
// files `beside`, and nothing else. Only for a caller that holds the folder's lock, so that no run that
// could still be writing them is in progress. Returns the names removed.
std::vector<std::string> removeStaleTemporaries(const std::filesystem::path& folder,
                                                const std::vector<std::string>& beside);

}  // namespace qv
