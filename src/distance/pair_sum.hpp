// The sum of the distance potential over atom pairs: the hot loop of a run,
// quadratic when written plainly.
#pragma once

#include <cstdint>
#include <vector>

#include "base/vector_width.hpp"
#include "distance/distance_state.hpp"
#include "distance/energy_shares.hpp"
#include "distance/run_boxes.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// The atoms that can score, in list order, with each type looked up once:
// atoms without a type, or with a coordinate that is not finite (no distance
// to them is within the cut-off), are left out, which keeps the order of the
// remaining pairs. x, y, z and resid carry kRunPadding entries more, after
// the atoms, for the run-wise helpers of distance/run_boxes.hpp.
struct TypedAtoms {
  std::vector<double> x, y, z;
  std::vector<std::int32_t> resid, type;
  std::vector<std::uint32_t> atom;  // each one's place in the list, no padding
};
TypedAtoms typedAtoms(const AtomList& atoms);

// Adds kbp(type p, type q, bin) to `start` for every pair p < q of atoms of
// different residues, both typed, within CUT, in list order (p outer, q
// inner), one rounded addition per pair. With `shares`, half of each pair's
// term is also added to the share of each of its two atoms' groups, pair by
// pair in that order, in the same walk.
double sumPairPotential(const DistanceState& state, const AtomList& atoms, double start,
                        VectorWidth width = VectorWidth::Widest, const EnergyShares* shares = nullptr);

// The same sum, written as plainly as possible; the fast ones are checked
// against it.
double sumPairPotentialPlain(const DistanceState& state, const AtomList& atoms, double start);

}  // namespace qv
