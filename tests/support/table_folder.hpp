// Synthetic count tables in a folder, written once per test program, and
// small structures of real shape that exercise every reader rule the tools
// rely on.
#pragma once

#include <filesystem>
#include <string>

#include "scoring/table_set.hpp"

namespace qv::testing {

// A folder with data.dat, qv.dat and scb.dat whose counts give finite,
// varied potentials. With `sameDistanceCounts` false, data.dat differs from
// qv.dat, so the two programs' distance potentials differ too.
const std::filesystem::path& tableFolder(bool sameDistanceCounts = true);
// The tables of that folder, loaded once.
const TableSet& loadedTables(bool sameDistanceCounts = true);

// The freesasa package's copy of PDB entry 1UBQ (protein and waters), or an
// empty path when it is not installed.
std::filesystem::path ubiquitinPath();

// A two-chain fragment in PDB layout with the awkward cases of real files:
// alternate locations at partial and full occupancy, an insertion code, the
// second chain starting with the first chain's last residue number, HETATM
// ligand and water, digit-first hydrogen names, a two-letter element,
// residue 0. With `chainBReusesNumbers`, the second chain goes on with
// residue numbers of the first (1, 2), which calQV keys as the same residues.
std::string awkwardPdbText(bool chainBReusesNumbers = false);

}  // namespace qv::testing
