/*
 * Replaces files by writing the new contents under a temporary name in the target's own folder,
 * flushing them, and renaming them over the target. A TemporaryFile owns its name on disk and
 * unlinks it on destruction unless that name was given up first, so an exception in a later step
 * cleans up by unwinding. replaceTextFiles runs this for a batch: write all, rename all, then
 * flush the folder.
 */
#include "training/replaced_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace qv {

namespace fs = std::filesystem;

TemporaryFile::TemporaryFile(const fs::path& target) {
  // For a target out/a.txt the template is out/.a.txt.XXXXXX. Staying in the same folder keeps the
  // later rename within one file system, which rename requires.
  std::string file(".");
  file.append(target.filename().string()).append(".XXXXXX");
  std::string name = (target.parent_path() / file).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw std::runtime_error("Unable to create a file in " + target.parent_path().string() + " (" +
                             std::strerror(errno) + ")");
  // mkstemp makes the file private; give it the mode of an ordinary new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 this gives 0666 & ~022 = 0644.
  const bool shared = ::fchmod(fd, 0666 & ~mask) == 0;
  ::close(fd);
  path_ = name;
  if (!shared)
    throw std::runtime_error("Unable to create a file in " + target.parent_path().string() + " (" +
                             std::strerror(errno) + ")");
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void flushToDisk(const fs::path& path, const std::string& shownAs) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  // Saved now because close may overwrite errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) throw std::runtime_error("Unable to write " + shownAs + " (" + std::strerror(error) + ")");
}

void flushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

void replaceTextFiles(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw std::runtime_error("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  std::vector<std::unique_ptr<TemporaryFile>> written;
  for (const auto& [name, text] : files) {
    const fs::path target = folder / name;
    written.push_back(std::make_unique<TemporaryFile>(target));
    std::FILE* out = std::fopen(written.back()->path().c_str(), "wb");
    errno = 0;
    const bool ok = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int why = errno;
    // fclose is tested before ok so that the stream is closed even after a short write; buffered
    // data may also fail only at this point. Empty text passes, as 0 bytes written equals its
    // size.
    if (out == nullptr || std::fclose(out) != 0 || !ok)
      throw std::runtime_error("Unable to write " + target.string() +
                               (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()));
    flushToDisk(written.back()->path(), target.string());
  }
  // No target is touched until every text has been flushed.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path target = folder / files[i].first;
    if (std::rename(written[i]->path().c_str(), target.c_str()) != 0)
      throw std::runtime_error("Unable to replace " + target.string() + " (" + std::strerror(errno) + ")");
    written[i]->release();
  }
  flushFolder(folder);
}

}  // namespace qv
