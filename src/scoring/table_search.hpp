// Where a tool finds the count tables. A folder the user names (--data, else
// QV_DATA) is the only place looked at: it holds the tables or the run fails.
// Otherwise the installed data folder, the working directory and, for a
// program run from its build tree, the source tree's data folder are
// searched in that order, and the first that holds every table a run needs
// is taken.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "qv/error.hpp"
#include "qv/program.hpp"

namespace qv {

struct SearchPlace {
  std::string what;                             // how the place was named, for messages
  std::optional<std::filesystem::path> folder;  // none: not set
  bool named = false;                           // named by the user: it must hold the tables
};

// The places in search order: `dataOption` (--data) or else QV_DATA when the
// user names one (and then nothing else), otherwise the installed data
// folder, the working directory and the source tree's data folder when the
// program runs from a build tree.
std::vector<SearchPlace> tableSearchPlaces(const std::optional<std::filesystem::path>& dataOption);

struct FoundTables {
  std::filesystem::path folder;
  std::string what;  // which place it was
};

// The first place whose folder holds every file of `needed`; a named place
// that does not ends the search with an error naming it.
FoundTables findTableFolder(const std::vector<SearchPlace>& places, const std::vector<std::string>& needed);

// share/qv of the installation prefix of the running qv program (or of the
// qv library, for a program that uses it), where `cmake --install` puts the
// tables.
std::filesystem::path installedTableFolder();

// The data folder of the source tree the running program was built from,
// when it runs from that build tree.
std::optional<std::filesystem::path> sourceTreeTableFolder();

}  // namespace qv
