#include "structure/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

int openRegularFile(const std::string& path, FileKind& kind) {
  // O_NONBLOCK keeps a FIFO's open from waiting; it is cleared once the file
  // is known to be regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    kind = FileKind::unopenable;
    return -1;
  }
  struct stat info {};
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    kind = S_ISDIR(info.st_mode) ? FileKind::folder : FileKind::other;
    ::close(fd);
    return -1;
  }
  kind = FileKind::regular;
  return fd;
}

}  // namespace qv
