// The structure files a folder holds, found as qv score finds them.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "qv/qv.hpp"

namespace qv {

namespace {

namespace fs = std::filesystem;

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isStructureName(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (endsWith(name, ".gz")) name.resize(name.size() - 3);
  return endsWith(name, ".pdb") || endsWith(name, ".ent") || endsWith(name, ".cif") ||
         endsWith(name, ".mmcif");
}

// Each real folder once, however many links lead to it: a link back up the
// tree (loop -> .) would otherwise repeat the files below it without end.
struct FolderId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const FolderId&) const = default;
};

// The structure files below `folder`, links followed. A folder that cannot be
// read stands in the list itself, so that its row fails with the reason.
void walkFolder(const fs::path& folder, std::set<FolderId>& seen, std::vector<std::string>& found) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    found.push_back(folder.string());
    return;
  }
  if (!seen.insert({info.st_dev, info.st_ino}).second) return;
  std::error_code error;
  fs::directory_iterator it(folder, error), end;
  std::vector<fs::path> folders;
  for (; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    const fs::path& path = it->path();
    if (it->is_directory(typeError))
      folders.push_back(path);
    else if (isStructureName(path.filename().string()))
      found.push_back(path.string());
  }
  if (error) found.push_back(folder.string());
  for (const fs::path& sub : folders) walkFolder(sub, seen, found);
}

void addDirectory(const fs::path& folder, std::vector<std::string>& out) {
  std::vector<std::string> found;
  std::set<FolderId> seen;
  walkFolder(folder, seen, found);
  std::sort(found.begin(), found.end());
  out.insert(out.end(), found.begin(), found.end());
}

}  // namespace

std::vector<std::string> structureFiles(const std::string& path) {
  std::vector<std::string> paths;
  std::error_code error;
  if (fs::is_directory(path, error))
    addDirectory(path, paths);
  else
    paths.push_back(path);
  return paths;
}

}  // namespace qv
