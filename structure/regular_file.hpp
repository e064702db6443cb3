// Opening an input file for reading only when it is a regular file. A FIFO
// would block the open until a writer came, and a folder would open and then
// read as empty: both are told apart before anything is read.
#pragma once

#include <string>

namespace qv {

// What stands at a path that was asked for.
enum class FileKind { unopenable, regular, folder, other };

// The descriptor of `path`, opened for reading with reads that block as
// usual, when it is a regular file; otherwise -1, and `kind` says what is
// there.
int openRegularFile(const std::string& path, FileKind& kind);

}  // namespace qv
