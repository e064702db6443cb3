// Where a tool finds the count tables: a folder named on the command line,
// then the one in QV_DATA, then the installed data folder, then the working
// directory; the first that holds every table a run needs.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scoring/table_set.hpp"

namespace qv {

// No folder holds the tables; what() lists every place searched.
class TableSearchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SearchPlace {
  std::string what;                             // how the place was named, for messages
  std::optional<std::filesystem::path> folder;  // none: not set
};

// The places in search order: `dataOption` (--data), the environment variable
// QV_DATA, the installed data folder, the working directory.
std::vector<SearchPlace> tableSearchPlaces(const std::optional<std::filesystem::path>& dataOption);

// The first place whose folder holds every file of `needed`.
std::filesystem::path findTableFolder(const std::vector<SearchPlace>& places,
                                      const std::vector<std::string>& needed);

// The tables of calQV (`basic`: data.dat) and calQVSCB4 (`extended`: qv.dat,
// scb.dat) from the first place that holds them all, read once.
TableSet loadSearchedTables(const std::optional<std::filesystem::path>& dataOption, bool basic,
                            bool extended);

// share/qv beside the bin/ folder of the running program, where
// `cmake --install` puts the tables.
std::filesystem::path installedTableFolder();

}  // namespace qv
