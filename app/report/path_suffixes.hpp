// What the name of a structure to write says of it: its format and whether
// it is written gzip.
#pragma once

#include <string>

#include "qv/qv.hpp"

namespace qv::tool {

// mmCIF for a path ending in .cif or .mmcif (any case), PDB otherwise,
// looking before a last .gz.
StructureFormat structureFormatFor(const std::string& path);

// A structure written to a path ending in .gz (any case) is written gzip.
bool gzipNamed(const std::string& path);

}  // namespace qv::tool
