/*
 * Replaces files by writing a temporary in the target's own folder, flushing it, and renaming it
 * over the target. A TemporaryFile owns the name until release(), so an exception before the
 * rename unlinks it. The order is fixed: write, flush the file, rename, release, then flush the
 * folder so that the rename itself reaches the disk. Devices and pipes are written directly.
 */
#include "writing/replaced_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "qv/error.hpp"

namespace qv {

namespace fs = std::filesystem;

TemporaryFile::TemporaryFile(const fs::path& target, const std::string& prefix) {
  const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  std::string file(prefix);
  file.append(target.filename().string()).append(".XXXXXX");
  // Kept in the target's folder because rename cannot cross file systems. mkstemp fills in the six
  // X's in place, so `name` then holds the real file name.
  std::string name = (target.parent_path() / file).string();
  const int fd = ::mkstemp(name.data());
  if (fd < 0) throw OutputError("Unable to create a file in " + folder + " (" + std::strerror(errno) + ")");
  // mkstemp makes the file private; give it the mode of an ordinary new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A umask can only be read by setting one, hence the two calls above. A mask of 022 gives mode
  // 0644.
  const bool shared = ::fchmod(fd, 0666 & ~mask) == 0;
  ::close(fd);
  path_ = name;
  if (!shared) throw OutputError("Unable to create a file in " + folder + " (" + std::strerror(errno) + ")");
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void flushToDisk(const fs::path& path, const std::string& shownAs) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  // Saved before close, which may overwrite errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced) throw OutputError("Unable to write " + shownAs + " (" + std::strerror(error) + ")");
}

void flushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

void writeText(const fs::path& path, const std::string& text, const std::string& shownAs) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  int why = out == nullptr ? errno : 0;
  bool ok = out != nullptr;
  if (ok) {
    // A short write that sets no errno is then reported without a reason, not with a stale one.
    errno = 0;
    ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    why = errno;
    // A short text is still buffered: its write fails, if at all, here.
    errno = 0;
    // The stream is closed even after a failed write. The earlier error is kept as the reason,
    // since a failure here may only follow from it.
    if (std::fclose(out) != 0) {
      ok = false;
      if (why == 0) why = errno;
    }
  }
  if (!ok)
    throw OutputError("Unable to write " + shownAs +
                      (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()));
}

namespace {

// `text` complete on disk in a temporary file beside `target`.
std::unique_ptr<TemporaryFile> writtenBeside(const fs::path& target, const std::string& text) {
  auto written = std::make_unique<TemporaryFile>(target);
  writeText(written->path(), text, target.string());
  flushToDisk(written->path(), target.string());
  return written;
}

void renameOver(TemporaryFile& written, const fs::path& target) {
  if (std::rename(written.path().c_str(), target.c_str()) != 0)
    throw OutputError("Unable to replace " + target.string() + " (" + std::strerror(errno) + ")");
  // Only after a successful rename; until then the destructor has to remove the file.
  written.release();
}

}  // namespace

void replaceTextFiles(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& files) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw OutputError("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  std::vector<std::unique_ptr<TemporaryFile>> written;
  for (const auto& [name, text] : files) written.push_back(writtenBeside(folder / name, text));
  // A separate loop, so that a failed write of the last file still finds all the old ones in
  // place.
  for (std::size_t i = 0; i < files.size(); ++i) renameOver(*written[i], folder / files[i].first);
  flushFolder(folder);
}

void replaceTextFile(const fs::path& path, const std::string& text) {
  // A symbolic link is written through, as a shell's redirection would: the
  // file it leads to is replaced, keeping its permissions.
  std::error_code error;
  fs::path target = path;
  if (fs::is_symlink(path, error)) {
    // Renaming over the link would replace the link itself. weakly_canonical also accepts a link
    // to a file that does not exist yet; if it fails, the given path stays the target.
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (!error) target = resolved;
  }
  const std::unique_ptr<TemporaryFile> written = writtenBeside(target, text);
  struct stat old {};
  // The mode is set before the rename, so the new file does not appear under its name with other
  // permissions. The mask drops the file type bits: 0100640 becomes 0640. Without an old regular
  // file the temporary keeps its default mode.
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode))
    ::chmod(written->path().c_str(), old.st_mode & 07777);
  renameOver(*written, target);
  flushFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
}

void writeOutputFile(const fs::path& path, const std::string& text) {
  std::error_code error;
  // status follows links, so a link to a device is judged by the device. A missing path does not
  // count as existing and goes to replaceTextFile, which creates it.
  const fs::file_status status = fs::status(path, error);
  if (fs::exists(status) && !fs::is_regular_file(status))
    writeText(path, text, path.string());
  else
    replaceTextFile(path, text);
}

}  // namespace qv
