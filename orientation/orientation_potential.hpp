// The orientation potential: built from the counts, summed over ordered
// block pairs.
#pragma once

#include "orientation/orientation_state.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// Weight of direction bin k: its share of the sphere.
double directionWeight(int k);

// Every entry of SCB from numcount.
void BuildSCB(OrientationState& state);

// Assembles the blocks of `atoms` and adds SCB(type A, type B, bin) to SCBP
// for every ordered block pair (A outer, B inner) that has a bin.
void calSCB(OrientationState& state, const AtomList& atoms);

}  // namespace qv
