// Writes the three count files of a table set as one: a folder holds either
// its old set, untouched, or the complete new one, never a mix or a file cut
// short (a full disk or a file size limit met part-way).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace qv {

struct TableSetCells {
  std::vector<std::int32_t> extended;     // qv.dat
  std::vector<std::int32_t> basic;        // data.dat
  std::vector<std::int32_t> orientation;  // scb.dat
};

// Creates `folder` when needed, writes every file to a temporary file in it,
// flushes them to disk, and only then renames them over the old ones. On any
// failure the temporaries are removed and std::runtime_error says what failed.
void writeTableSet(const std::filesystem::path& folder, const TableSetCells& cells);

}  // namespace qv
