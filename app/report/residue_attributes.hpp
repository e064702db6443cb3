// A residue attribute file for a molecular viewer: each residue's local_z in
// the attribute-assignment format that ChimeraX opens, so that the viewer
// colours a structure by it with one command.
#pragma once

#include <string>
#include <vector>

#include "qv/qv.hpp"

namespace qv::tool {

// Header lines naming the attribute local_z, one residue per line, then a
// tab-led line of the residue's address as the viewer writes it (/A:12,
// /A:12B with an insertion code, :12 without a chain) and its local_z.
// Residues without local_z are left out, and so are residues listed in
// several pieces: an address names the residue whole, and the viewer takes
// one value per address.
std::string localZAttributes(const std::vector<ResidueScore>& residues);

}  // namespace qv::tool
