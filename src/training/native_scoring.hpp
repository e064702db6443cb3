// Scoring the structures a table set was counted from as natives: whole, as
// qv score scores a file, or chain by chain.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scoring/file_scores.hpp"
#include "scoring/table_set.hpp"

namespace qv {

// What of each structure is a native: the whole entry, each of its chains
// (an entry of one chain is its chain), or both (chains only of entries of
// several).
enum class NativeUnits { Entries, Chains, Both };

struct NativeRow {
  std::string chain;  // the chain identifier; empty for the whole entry
  Score scores;
};

// The atom records (ATOM and HETATM) of the first model of PDB `text`, one
// text per chain identifier, in order of first appearance.
std::vector<std::pair<char, std::string>> splitChains(std::string_view text);

// Scores the files `chosen` (indices into `paths`) with both programs and
// `tables`, first model: the whole file as scoreStructureFile does, chains
// from its text. Returns one list of rows per chosen file, in that order; a
// file that cannot be read gives one whole-entry row saying why. The rows do
// not depend on the number of threads.
std::vector<std::vector<NativeRow>> scoreNativeFiles(
    const TableSet& tables, const std::vector<std::string>& paths, const std::vector<std::size_t>& chosen,
    NativeUnits units, std::size_t threads, std::uint64_t maxBytes, const std::function<void()>& onFile = {});

}  // namespace qv
