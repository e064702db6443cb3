// The sum of the distance potential over atom pairs: the quadratic hot loop
// of a run.
#pragma once

#include "distance/distance_state.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// Adds kbp(type p, type q, bin) to `start` for every pair p < q of atoms of
// different residues, both typed, within CUT, in list order (p outer, q
// inner), one rounded addition per pair.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start);

// The same sum, written as plainly as possible; the fast one is checked
// against it.
double sumPairPotentialPlain(const DistanceState& state, const AtomList& atoms, double start);

}  // namespace qv
