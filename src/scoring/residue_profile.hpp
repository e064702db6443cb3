// Where in a structure its energy lies: the energy of each residue, whose sum
// over the residues is the programs' total up to rounding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qv/results.hpp"
#include "scoring/structure_scorer.hpp"

namespace qv {

// Residues are runs of consecutive atoms with one residue key, in file order,
// so every atom of the list belongs to one. The structure is walked once:
// the program's own sums share each pair's term out as they add it, so the
// pairs shared out are exactly those summed, and each residue's energies are
// added in the sums' order. The program's result is in `program`, exact;
// when it failed there are no residues. `program` is calQV or calQVSCB4, and
// `atoms` were read with its filter.
// The residues' z and localZ, and the program's z, are left for the
// natives and residue norms of the caller.
Profile profileResidues(StructureScorer& scorer, const AtomList& atoms, std::int32_t Nres, Program program);

}  // namespace qv
