// The structure files a command works on, from its arguments: files,
// folders (searched recursively), @list files and "-" for paths on standard
// input.
#pragma once

#include <string>
#include <vector>

namespace qv::tool {

// Expands the arguments in order. A folder gives its regular files, sorted
// by path. Blank lines and lines starting with '#' of a list are skipped.
// Throws std::runtime_error for a list or folder that cannot be read.
std::vector<std::string> expandInputs(const std::vector<std::string>& arguments);

}  // namespace qv::tool
