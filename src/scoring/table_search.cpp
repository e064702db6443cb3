/*
 * Lists the folders that may hold the count tables and picks the first that holds every needed
 * file. tableSearchPlaces makes the list; findTableFolder walks it and gathers what each place
 * lacked, for the final error. The installed folder is worked out from where the running program
 * or library lies, so an installation with a relative data folder can be moved as a whole.
 */
#include "scoring/table_search.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

#ifndef QV_INSTALL_DATADIR
#define QV_INSTALL_DATADIR "share/qv"
#endif
#ifndef QV_INSTALL_BINDIR
#define QV_INSTALL_BINDIR "bin"
#endif
#ifndef QV_INSTALL_LIBDIR
#define QV_INSTALL_LIBDIR "lib"
#endif

namespace qv {

namespace fs = std::filesystem;

namespace {

fs::path programFolder() {
  std::error_code error;
  // If the link cannot be read the result is an empty path, which the callers take as an unknown
  // folder.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

// The folder of the program or shared library this code was linked into: the
// qv tool in bin/, or the qv library in its library folder.
fs::path objectFolder() {
  Dl_info info{};
  // dladdr can report a relative name, which depends on the directory the program was started in,
  // so only an absolute path is used; otherwise the program's own link decides.
  if (::dladdr(reinterpret_cast<void*>(&objectFolder), &info) != 0 && info.dli_fname != nullptr &&
      info.dli_fname[0] == '/')
    return fs::path(info.dli_fname).lexically_normal().parent_path();
  return programFolder();
}

// `folder` less the trailing components of `tail`, or nothing.
std::optional<fs::path> stripTail(const fs::path& folder, const fs::path& tail) {
  std::vector<fs::path> parts(tail.begin(), tail.end());
  fs::path at = folder;
  // Compares from the last component backwards: /opt/qv/lib/x less lib/x drops x, then lib, and
  // leaves /opt/qv. The first mismatch gives nothing.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (at.filename() != *it) return std::nullopt;
    at = at.parent_path();
  }
  return at;
}

std::string names(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& name : list) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

}  // namespace

fs::path installedTableFolder() {
  const fs::path data(QV_INSTALL_DATADIR);
  const fs::path here = objectFolder();
  // An absolute data folder needs no prefix. When the binary's folder is unknown, a relative one
  // is returned as it is and resolves against the working directory.
  if (data.is_absolute() || here.empty()) return data;
  for (const fs::path& tail : {fs::path(QV_INSTALL_BINDIR), fs::path(QV_INSTALL_LIBDIR)})
    if (auto prefix = stripTail(here, tail)) return *prefix / data;
  // In neither known layout the folder above the binary's serves as the prefix: a program in
  // /x/build with data in share/qv looks in /x/share/qv.
  return here.parent_path() / data;
}

std::optional<fs::path> sourceTreeTableFolder() {
#ifdef QV_SOURCE_DATADIR
  // A build tree holds CMakeCache.txt where the programs are built.
  const fs::path bin = objectFolder();
  std::error_code error;
  if (!bin.empty() && fs::is_regular_file(bin / "CMakeCache.txt", error)) return fs::path(QV_SOURCE_DATADIR);
#endif
  return std::nullopt;
}

std::vector<SearchPlace> tableSearchPlaces(const std::optional<fs::path>& dataOption) {
  if (dataOption) return {{"--data", dataOption, true}};
  const char* environment = std::getenv("QV_DATA");
  // An empty QV_DATA counts as unset.
  if (environment != nullptr && *environment != '\0') return {{"QV_DATA", fs::path(environment), true}};
  std::vector<SearchPlace> places;
  places.push_back({"installed data folder", installedTableFolder(), false});
  std::error_code error;
  const fs::path here = fs::current_path(error);
  places.push_back({"working directory", error ? fs::path(".") : here, false});
  if (const auto source = sourceTreeTableFolder()) places.push_back({"source tree", *source, false});
  return places;
}

FoundTables findTableFolder(const std::vector<SearchPlace>& places, const std::vector<std::string>& needed) {
  std::string searched;
  for (const SearchPlace& place : places) {
    if (!searched.empty()) searched += "; ";
    searched += place.what;
    if (!place.folder) {
      searched += " (not set)";
      continue;
    }
    std::vector<std::string> missing;
    for (const std::string& name : needed) {
      std::error_code error;
      // status follows symbolic links, so a link to a regular file counts as a table. With the
      // error argument a failed lookup gives a status instead of an exception, and the search goes
      // on.
      const fs::file_status status = fs::status(*place.folder / name, error);
      if (fs::is_regular_file(status)) continue;
      // A table that is there but no file says so, not that it is missing.
      missing.push_back(fs::is_directory(status) ? name + " (a directory)"
                        : fs::exists(status)     ? name + " (not a regular file)"
                                                 : name);
    }
    if (missing.empty()) return {*place.folder, place.what};
    // Throwing here, before the next place is tried, keeps a mistyped folder from being replaced
    // by tables found elsewhere.
    if (place.named)
      throw TableError("count tables not found: " + place.what + " " + place.folder->string() + " holds no " +
                       names(missing));
    searched.append(" ").append(place.folder->string()).append(" (no ").append(names(missing)).append(")");
  }
  throw TableError("count tables not found: no folder holds " + names(needed) + "; searched " + searched);
}

}  // namespace qv
