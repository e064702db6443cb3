/*
 * Finds the folder that holds the count tables and loads them. The files needed follow from the
 * programs requested, the candidate folders are tried in order, and the first with every needed
 * file wins; otherwise the error tells what each place lacked. Files are never gathered from
 * several folders, so a set does not mix sources.
 */
#include "scoring/table_search.hpp"

#include <cstdlib>
#include <system_error>

#ifndef QV_INSTALL_DATADIR
#define QV_INSTALL_DATADIR "share/qv"
#endif

namespace qv {

namespace fs = std::filesystem;

// A program at /opt/qv/bin/qv gives /opt/qv/share/qv with the default folder: one parent removes
// the file name, the next removes bin. An absolute data folder, or a link that cannot be read,
// gives the configured path unchanged.
fs::path installedTableFolder() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  const fs::path data(QV_INSTALL_DATADIR);
  if (data.is_absolute() || error) return data;
  return program.parent_path().parent_path() / data;
}

std::vector<SearchPlace> tableSearchPlaces(const std::optional<fs::path>& dataOption) {
  std::vector<SearchPlace> places;
  places.push_back({"--data", dataOption});
  const char* environment = std::getenv("QV_DATA");
  // An empty QV_DATA counts as not set; as an empty path it would make the working directory be
  // searched ahead of its turn.
  places.push_back({"QV_DATA", environment != nullptr && *environment != '\0'
                                   ? std::optional<fs::path>(environment)
                                   : std::nullopt});
  places.push_back({"installed data folder", installedTableFolder()});
  std::error_code error;
  const fs::path here = fs::current_path(error);
  places.push_back({"working directory", error ? fs::path(".") : here});
  return places;
}

fs::path findTableFolder(const std::vector<SearchPlace>& places, const std::vector<std::string>& needed) {
  std::string searched;
  for (const SearchPlace& place : places) {
    if (!searched.empty()) searched += "; ";
    searched += place.what;
    if (!place.folder) {
      searched += " (not set)";
      continue;
    }
    std::string missing;
    for (const std::string& name : needed) {
      std::error_code error;
      // With the error code, a folder that cannot be examined counts as lacking the file instead
      // of ending the search with an exception.
      if (fs::is_regular_file(*place.folder / name, error)) continue;
      if (!missing.empty()) missing += ", ";
      missing += name;
    }
    if (missing.empty()) return *place.folder;
    searched.append(" ").append(place.folder->string()).append(" (no ").append(missing).append(")");
  }
  std::string names;
  for (const std::string& name : needed) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  throw TableSearchError("count tables not found: no folder holds " + names + "; searched " + searched);
}

TableSet loadSearchedTables(const std::optional<fs::path>& dataOption, bool basic, bool extended) {
  std::vector<std::string> needed;
  if (basic) needed.emplace_back("data.dat");
  if (extended) needed.insert(needed.end(), {"qv.dat", "scb.dat"});
  return loadTableSet(findTableFolder(tableSearchPlaces(dataOption), needed), basic, extended);
}

}  // namespace qv
