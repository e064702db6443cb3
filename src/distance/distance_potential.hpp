// The distance potential: reference state, potential table and the sum over
// atom pairs.
#pragma once

#include "distance/distance_state.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// refstate[b] from BIN and Nres.
void BuildRefState(DistanceState& state);

// kbp for types 1..158, both orders, every bin, from `counts` (countptr, or
// counts held elsewhere, so that one loaded table serves many potentials,
// one per residue count) and refstate.
void BuildKBP(DistanceState& state, const IntTable3D& counts);

// kbp only for the types that occur among `atoms`, both orders, every bin:
// all the entries that a sum over these atoms reads. The others are left as
// they are.
void BuildKBP(DistanceState& state, const AtomList& atoms);
// The same in two halves that may run at once on one state: halves 0 and 1
// write disjoint sets of entries, together those of BuildKBP(state, atoms),
// each entry the same.
void BuildKBPHalf(DistanceState& state, const AtomList& atoms, int half);

// Adds the energy of every pair of atoms of different residues within CUT to
// KBpotential, in list order.
void calKBP(DistanceState& state, const AtomList& atoms);

}  // namespace qv
