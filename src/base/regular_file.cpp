/*
 * Opens an input path, keeps the descriptor only for a regular file, and reads such a file whole.
 * readRegularFile builds on openRegularFile, and the refusal and errno recorded there become its
 * message through why(). A descriptor that is not negative marks success.
 */
#include "base/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qv {

std::string RegularFile::why() const {
  switch (refusal) {
    case OpenRefusal::none:
      return {};
    case OpenRefusal::cannotOpen:
      return std::strerror(error);
    case OpenRefusal::folder:
      return "is a directory";
    case OpenRefusal::notRegular:
      break;
  }
  return "not a regular file";
}

RegularFile openRegularFile(const std::string& path) {
  RegularFile file;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    file.refusal = OpenRefusal::cannotOpen;
    // Saved at once, before a later call can overwrite errno.
    file.error = errno;
    return file;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.refusal = S_ISDIR(info.st_mode) ? OpenRefusal::folder : OpenRefusal::notRegular;
    ::close(fd);
    return file;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file.fd = fd;
  return file;
}

bool readRegularFile(const std::string& path, std::string& text, std::string& why, bool* missing) {
  const RegularFile file = openRegularFile(path);
  if (missing != nullptr) *missing = file.refusal == OpenRefusal::cannotOpen && file.error == ENOENT;
  if (file.fd < 0) {
    why = file.why();
    return false;
  }
  // Closes the descriptor on both returns below, and also when append throws.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{file.fd};
  // Cleared only once the file is open: a refused path leaves text as it was, while a failed read
  // leaves the part read so far.
  text.clear();
  char chunk[1 << 16];
  for (ssize_t got; (got = ::read(file.fd, chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace qv
