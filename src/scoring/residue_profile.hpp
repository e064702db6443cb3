// Where in a structure its energy lies: the energy of each residue, whose sum
// over the residues is the programs' total up to rounding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scoring/structure_scorer.hpp"

namespace qv {

struct ResidueEnergy {
  std::string chain, icode, name;  // as read, blanks trimmed
  std::int32_t number = 0;         // residue sequence number
  std::int32_t chainRun = 0;       // the run of a chain it lies in (PDBAtom::chainRun)
  double distance = 0;             // half of each atom pair's energy, for each of its two residues
  double orientation = 0;          // each block pair's SCB, for the residue of its first block
  double total = 0;                // as the program adds distance and orientation
};

struct ResidueProfile {
  ProgramResult program;  // the program's own result, exact
  std::vector<ResidueEnergy> residues;
};

// Residues are runs of consecutive atoms with one residue key, in file order,
// so every atom of the list belongs to one. The structure is walked once:
// the program's own sums share each pair's term out as they add it, so the
// pairs shared out are exactly those summed, and each residue's energies are
// added in the sums' order. The program's result is in `program`, exact;
// when it failed there are no residues. `program` is calQV or calQVSCB4, and
// `atoms` were read with its filter.
ResidueProfile profileResidues(StructureScorer& scorer, const AtomList& atoms, std::int32_t Nres,
                               Program program);

}  // namespace qv
