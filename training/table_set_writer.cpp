/*
 * Writes three tables of counts into a folder through temporary files. All three are written and
 * flushed before the first rename, so a failure while writing leaves the old files as they were,
 * and the temporaries are unlinked as the function unwinds. The folder is flushed last so that the
 * renames themselves reach the disk.
 */
#include "training/table_set_writer.hpp"

#include <cerrno>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/replaced_file.hpp"
#include "training/count_file_writer.hpp"

namespace qv {

namespace fs = std::filesystem;

void writeTableSet(const fs::path& folder, const TableSetCells& cells) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error)
    throw std::runtime_error("Unable to create folder " + folder.string() + " (" + error.message() + ")");
  const fs::path targets[] = {folder / "qv.dat", folder / "data.dat", folder / "scb.dat"};
  TemporaryFile extended(targets[0]), basic(targets[1]), orientation(targets[2]);
  // The writers throw naming the temporary; the user knows the target.
  const auto write = [](const TemporaryFile& temporary, const fs::path& target,
                        const std::function<void()>& body) {
    try {
      // Cleared so that a failure which sets no errno is not reported with a stale reason.
      errno = 0;
      body();
      flushToDisk(temporary.path(), "count file: " + target.string());
    } catch (const std::runtime_error&) {
      const int why = errno;
      throw std::runtime_error("Unable to write count file: " + target.string() +
                               (why != 0 ? std::string(" (") + std::strerror(why) + ")" : std::string()));
    }
  };
  write(extended, targets[0], [&] { writeDistanceCountFile(extended.path(), cells.extended); });
  write(basic, targets[1], [&] { writeDistanceCountFile(basic.path(), cells.basic); });
  write(orientation, targets[2], [&] { writeOrientationCountFile(orientation.path(), cells.orientation); });
  // Same order as targets, since the loop below pairs the two by index.
  TemporaryFile* written[] = {&extended, &basic, &orientation};
  for (int i = 0; i < 3; ++i) {
    if (std::rename(written[i]->path().c_str(), targets[i].c_str()) != 0)
      throw std::runtime_error("Unable to replace count file: " + targets[i].string() + " (" +
                               std::strerror(errno) + ")");
    // The temporary name is gone after the rename, so the destructor must no longer unlink it.
    written[i]->release();
  }
  flushFolder(folder);
}

}  // namespace qv
