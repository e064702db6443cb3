// The residues a profile lists in several rows.
#pragma once

#include <vector>

#include "qv/profiles.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// The residues of `atoms`, the atom list a program read (so that the records
// it skips split nothing), that come in several pieces, in the order they
// start. Each run of atoms of one residue key is a row of the profile; a
// row of the chain, number, insertion code and name of an earlier one is
// another piece of it when no atom name repeats between them (else another
// copy of the residue, as in two copies of a chain).
std::vector<SplitResidue> splitResidues(const AtomList& atoms);

}  // namespace qv
