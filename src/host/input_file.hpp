// Input files that are not structures (a list of paths, a label file), read
// as every input of the tool is.
#pragma once

#include <string>

namespace qv {

// The whole of the file, read only if it is a regular file, so that a FIFO
// or a device never leaves the reader waiting. False when refused, with
// `why` ("No such file or directory", "is a directory", "not a regular
// file").
bool readInputFile(const std::string& path, std::string& text, std::string& why);

}  // namespace qv
