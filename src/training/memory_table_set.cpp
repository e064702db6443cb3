/*
 * Turns fitted counts into a table set by way of the count files' text. Each table's text is
 * written to a nameless file, and loadTableSet, given a callback that answers a table name with an
 * open descriptor, reads it from there. Sums are first fitted by fitCountTables, so both overloads
 * end in the same path.
 */
#include "training/memory_table_set.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "structure/program_description.hpp"
#include "qv/error.hpp"
#include "training/count_file_writer.hpp"

namespace qv {

namespace {

// A file of no name: in memory, or where the kernel has no memfd_create
// (before Linux 3.17, or a sandbox that forbids it), an unlinked file in the
// temporary folder, which is gone with its descriptor just the same.
int anonymousFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd >= 0) return fd;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error)
    throw OutputError(std::string("Unable to make table ") + name +
                      " in the temporary folder (TMPDIR): " + error.message());
  // O_TMPFILE makes a file that never has a name. Not every file system supports it, so a failure
  // here is no error yet and leads on to a named file that is unlinked at once.
  const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0) return unnamed;
  std::string path = (folder / "qv-table.XXXXXX").string();
  // mkostemp replaces the X's within path itself, so path then holds the real name that unlink
  // needs.
  const int named = ::mkostemp(path.data(), O_CLOEXEC);
  if (named < 0)
    throw OutputError(std::string("Unable to make table ") + name + " in " + folder.string() + ": " +
                      std::strerror(errno));
  ::unlink(path.c_str());
  return named;
}

// An anonymous file holding `text`, positioned at its start.
int memoryFile(const char* name, const std::string& text) {
  // From here the descriptor belongs to this function: each throw below closes it first, and on
  // success it passes to the caller.
  const int fd = anonymousFile(name);
  // A write may take fewer bytes than asked for, so the loop goes on from done; one interrupted by
  // a signal is simply tried again.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Kept before close, which may change errno. A write that returns 0 sets no errno, so it is
      // reported as a full device.
      const int why = n < 0 ? errno : ENOSPC;
      ::close(fd);
      throw OutputError(std::string("Unable to make table ") + name + ": " + std::strerror(why));
    }
    done += static_cast<std::size_t>(n);
  }
  // Writing left the offset at the end, where a reader would find nothing.
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    throw OutputError(std::string("Unable to make table ") + name);
  }
  return fd;
}

}  // namespace

TableSet tableSetInMemory(const TrainingCounts& counts, double pseudoCounts) {
  return tableSetInMemory(fitCountTables(counts, pseudoCounts));
}

TableSet tableSetInMemory(const FittedTables& fitted) {
  return loadTableSet(
      [&](const char* name, std::string& shownAs) {
        shownAs = std::string("(in memory) ") + name;
        const std::string_view table(name);
        // The first table of each program takes that program's distance counts; any other name
        // asked for gets the orientation counts.
        const std::string text = table == describe(Program::calQV).tables()[0]
                                     ? distanceCountText(fitted.basic.cells)
                                 : table == describe(Program::calQVSCB4).tables()[0]
                                     ? distanceCountText(fitted.extended.cells)
                                     : orientationCountText(fitted.orientation.cells);
        return memoryFile(name, text);
      },
      Program::both);
}

}  // namespace qv
