// Files replaced whole: written beside their target, flushed to disk and only
// then renamed over it, so that a reader sees the old file or the complete
// new one, never a file cut short by a full disk or a size limit.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// A temporary file beside `target`, as readable as a file the writer would
// create, removed on destruction unless released: `prefix`, the target's
// name, a dot and six letters or digits. Throws OutputError when it
// cannot be created.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::filesystem::path& target, const std::string& prefix = ".");
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// fsync of a written file; throws OutputError naming `shownAs`.
void flushToDisk(const std::filesystem::path& path, const std::string& shownAs);

// fsync of a folder after renames in it; a folder that cannot be synced
// changes nothing of the renames, so a failure is ignored.
void flushFolder(const std::filesystem::path& folder);

// Writes `text` straight into `path` (a device, a pipe), with no temporary
// file; throws OutputError naming `shownAs`, with the reason.
void writeText(const std::filesystem::path& path, const std::string& text, const std::string& shownAs);

// Writes each (name, text) into `folder` (created when needed) as one set:
// every file complete on disk before the first is renamed. On failure
// nothing is renamed and OutputError names the file.
void replaceTextFiles(const std::filesystem::path& folder,
                      const std::vector<std::pair<std::string, std::string>>& files);

// Writes `text` as the file `path` (whose folder must exist) in the same way;
// on failure the old file is left as it was and OutputError says why.
// A symbolic link is followed: the file it leads to is replaced, with its
// permissions kept.
void replaceTextFile(const std::filesystem::path& path, const std::string& text);

// Writes `text` as the output a user named: a device or a pipe there (or a
// link to one, such as /dev/stdout) is written to, never replaced by a file;
// anything else is replaced whole as replaceTextFile does.
void writeOutputFile(const std::filesystem::path& path, const std::string& text);

}  // namespace qv
