// What qv profile and qv report put in the B-factors of a structure written
// back (ProfiledModel::structureText) and in which format they write it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qv/qv.hpp"

namespace qv::tool {

// mmCIF for a path ending in .cif or .mmcif (any case), PDB otherwise,
// looking before a last .gz.
StructureFormat structureFormatFor(const std::string& path);

// A structure written to a path ending in .gz (any case) is written gzip.
bool gzipNamed(const std::string& path);

// Each residue's total (window 0), or their running mean over `window`
// residues: one value per row of the profile.
std::vector<double> residueMeans(const std::vector<ResidueScore>& residues, std::size_t window);

}  // namespace qv::tool
