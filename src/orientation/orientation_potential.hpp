// The orientation potential: built from the counts, summed over ordered
// block pairs.
#pragma once

#include <cstddef>

#include "distance/energy_shares.hpp"
#include "orientation/orientation_state.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// Prepares the potential from numcount: the total of every type pair.
void BuildSCB(OrientationState& state);

// The potential of a pair of first block type a and second type b in
// orientation bin x: 2.0 for an empty bin, else minus the log of the count
// over the count expected from the pair's total and the bin's share.
// Each entry depends on numcount and the totals alone, so it is worked out
// when a block pair asks for it instead of for all 1.08 million entries up
// front; a structure reads only a small fraction of them.
double SCB(const OrientationState& state, std::size_t a, std::size_t b, std::size_t x);

// Assembles the blocks of `atoms` and adds SCB(type A, type B, bin) to SCBP
// for every ordered block pair (A outer, B inner) that has a bin.
void calSCB(OrientationState& state, const AtomList& atoms);
// calSCB's sum added to `start`, for a state shared read-only by many scorers.
// With `shares`, each block pair's term is also added to the share of the
// group of the first block's reference atom, in the same walk, in the order
// of the sum.
double sumOrientation(const OrientationState& state, const AtomList& atoms, double start,
                      const EnergyShares* shares = nullptr);

}  // namespace qv
