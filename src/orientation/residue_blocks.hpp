// Residue blocks: typed three-atom groups gathered from the atom list, three
// per residue that has a side-chain block.
#pragma once

#include <cstdint>
#include <vector>

#include "structure/pdb_atom.hpp"

namespace qv {

// Refers into an atom list, which must outlive it. atom[0] is the reference
// atom that block distances are measured from.
struct ResidueBlock {
  const PDBAtom* atom[3];
  std::int32_t type;  // 0..17 side chain, 18 C-CA-O, 19 CA-CB-N
};

// Walks the atoms in order and appends the blocks (C-CA-O, CA-CB-N, side
// chain) of every completed set of eight atoms. The list grows as needed.
std::vector<ResidueBlock> AssembleBlocks(const AtomList& atoms);

}  // namespace qv
