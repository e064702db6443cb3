// Where the executables find what is installed beside them: the tables,
// their natives and residue norms, the report's 3D viewer.
#pragma once

#include <optional>
#include <string>

namespace qv {

// share/qv of the installation the programs belong to, where the tables,
// their natives and residue norms, and the report's 3D viewer are installed
// (Tables::search looks there first). It need not exist.
std::string installedDataFolder();
// The data folder of the source tree the programs were built from, when the
// running program is in its build tree (a build tree's qv finds its tables
// there); nullopt anywhere else.
std::optional<std::string> sourceDataFolder();

}  // namespace qv
