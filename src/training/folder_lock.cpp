/*
 * Takes an exclusive flock on a descriptor of the folder itself, so no lock file is left behind.
 * The lock lasts while that descriptor is open, and closing it in the destructor releases it.
 */
#include "training/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "qv/error.hpp"

namespace qv {

FolderLock::FolderLock(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw OutputError("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0)
    throw OutputError("Unable to open folder " + folder.string() + " (" + std::strerror(errno) + ")");
  int status;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK; only a call interrupted by
  // a signal is repeated.
  while ((status = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (status != 0) {
    // Kept before close and the message text can change errno. A constructor that throws gets no
    // destructor call, so the descriptor is closed by hand below.
    const int why = errno;
    if (why == ENOLCK || why == ENOSYS || why == EOPNOTSUPP || why == EBADF || why == EINVAL) {
      // The natives name their tables all the same: a mix is never used.
      unlockedBecause_ = std::strerror(why);
      return;
    }
    ::close(fd_);
    fd_ = -1;
    if (why == EWOULDBLOCK)
      throw OutputError("another qv train is writing into " + folder.string() +
                        "; wait for it to end, or train into another folder");
    throw OutputError("Unable to lock folder " + folder.string() + " (" + std::strerror(why) + ")");
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace qv
