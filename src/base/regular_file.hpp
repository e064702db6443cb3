// Input files are opened for reading only when they are regular files: a
// FIFO would block its reader until a writer came, a device may never end,
// and a folder reads as an error far from its cause.
#pragma once

#include <string>

namespace qv {

enum class OpenRefusal { none, cannotOpen, folder, notRegular };

struct RegularFile {
  int fd = -1;                              // open for reading, blocking; -1 when refused
  OpenRefusal refusal = OpenRefusal::none;  // why not
  int error = 0;                            // errno of a failed open
  // "No such file or directory", "is a directory", "not a regular file".
  std::string why() const;
};

// Opens `path` with O_NONBLOCK, so that opening a FIFO never waits, and keeps
// it only when fstat says it is a regular file; reads then block as usual.
RegularFile openRegularFile(const std::string& path);

// The whole of a regular file (a list, a label file, natives.tsv). On
// failure returns false with `why` set as RegularFile::why() or to the
// reason a read failed; `missing` tells a file that is not there.
bool readRegularFile(const std::string& path, std::string& text, std::string& why, bool* missing = nullptr);

}  // namespace qv
