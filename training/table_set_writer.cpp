#include "training/table_set_writer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "training/count_file_writer.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// A temporary file beside `target` that is removed unless kept.
class Temporary {
 public:
  explicit Temporary(const fs::path& target) {
    std::string file(".");
    file.append(target.filename().string()).append(".XXXXXX");
    std::string name = (target.parent_path() / file).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
      throw std::runtime_error("Unable to create a file in " + target.parent_path().string() + " (" +
                               std::strerror(errno) + ")");
    // As readable as a file the writer would create: mkstemp makes it private.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const bool shared = ::fchmod(fd, 0666 & ~mask) == 0;
    ::close(fd);
    path_ = name;
    if (!shared)
      throw std::runtime_error("Unable to create a file in " + target.parent_path().string() + " (" +
                               std::strerror(errno) + ")");
  }
  ~Temporary() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  const fs::path& path() const { return path_; }
  void release() { path_.clear(); }

 private:
  fs::path path_;
};

void flushToDisk(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!synced)
    throw std::runtime_error("Unable to write count file: " + path.string() + " (" + std::strerror(error) +
                             ")");
}

}  // namespace

void writeTableSet(const fs::path& folder, const TableSetCells& cells) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw std::runtime_error("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  const fs::path targets[] = {folder / "qv.dat", folder / "data.dat", folder / "scb.dat"};
  Temporary extended(targets[0]), basic(targets[1]), orientation(targets[2]);
  // The writers throw naming the temporary; the user knows the target.
  const auto write = [](const Temporary& temporary, const fs::path& target,
                        const std::function<void()>& body) {
    try {
      errno = 0;
      body();
      flushToDisk(temporary.path());
    } catch (const std::runtime_error&) {
      const int why = errno;
      throw std::runtime_error("Unable to write count file: " + target.string() +
                               (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()));
    }
  };
  write(extended, targets[0], [&] { writeDistanceCountFile(extended.path(), cells.extended); });
  write(basic, targets[1], [&] { writeDistanceCountFile(basic.path(), cells.basic); });
  write(orientation, targets[2], [&] { writeOrientationCountFile(orientation.path(), cells.orientation); });
  Temporary* written[] = {&extended, &basic, &orientation};
  for (int i = 0; i < 3; ++i) {
    if (std::rename(written[i]->path().c_str(), targets[i].c_str()) != 0)
      throw std::runtime_error("Unable to replace count file: " + targets[i].string() + " (" +
                               std::strerror(errno) + ")");
    written[i]->release();
  }
  // The renames are made; a folder that cannot be synced changes nothing of them.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) ::fsync(fd), ::close(fd);
}

}  // namespace qv
