/*
 * Fits the training sums once, then gives loadTableSet() an open in-memory file for each table
 * name it asks for. A table's text is made on request and dropped once copied into its file.
 */
#include "training/memory_table_set.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "training/count_file_writer.hpp"

namespace qv {

namespace {

// An anonymous file in memory holding `text`, positioned at its start.
int memoryFile(const char* name, const std::string& text) {
  // Close-on-exec keeps the descriptor from programs this process starts. On success it passes to
  // the caller.
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0)
    throw std::runtime_error(std::string("Unable to make table in memory: ") + std::strerror(errno));
  // write() may take just part of the text, so the loop goes on from what was done.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, since close() may change errno.
      const int why = errno;
      ::close(fd);
      throw std::runtime_error(std::string("Unable to make table in memory: ") + std::strerror(why));
    }
    done += static_cast<std::size_t>(n);
  }
  // Writing left the offset at the end, where a reader would find nothing.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    throw std::runtime_error("Unable to make table in memory");
  }
  return fd;
}

}  // namespace

TableSet tableSetInMemory(const TrainingCounts& counts, double pseudoCounts) {
  const FittedTables fitted = fitCountTables(counts, pseudoCounts);
  return loadTableSet(
      [&](const char* name, std::string& shownAs) {
        shownAs = std::string("(in memory) ") + name;
        const std::string_view table(name);
        const std::string text = table == "data.dat" ? distanceCountText(fitted.basic.cells)
                                 : table == "qv.dat" ? distanceCountText(fitted.extended.cells)
                                                     : orientationCountText(fitted.orientation.cells);
        return memoryFile(name, text);
      },
      Program::both);
}

}  // namespace qv
