// The atom pairs the distance sum scores, found through a cell list, in no
// set order: what counting pairs for tables needs. The sum keeps its own
// fixed order of additions, and shares energies out over residues in that
// same walk (pair_sum.hpp).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "distance/atom_types.hpp"
#include "distance/distance_state.hpp"
#include "distance/neighbour_grid.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

// Calls visit(i, j, ti, tj, bin) once for every pair of typed atoms i < j
// (indices into `atoms`) of different residue keys no farther apart than
// `cut`, with their types and distance bin, the distance formed as the sum
// forms it. Pairs come in no particular order.
template <class Visit>
void walkAtomPairs(const AtomList& atoms, double cut, Visit&& visit) {
  std::vector<std::size_t> index;
  std::vector<double> x, y, z;
  std::vector<std::size_t> type;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const std::int32_t t = atomtype(atoms[i].resname, atoms[i].atomname);
    if (t < 0 || static_cast<std::size_t>(t) >= kTypeSlots) continue;  // untyped: kNoType
    index.push_back(i);
    type.push_back(static_cast<std::size_t>(t));
    x.push_back(atoms[i].x), y.push_back(atoms[i].y), z.push_back(atoms[i].z);
  }
  const NeighbourGrid grid(x.data(), y.data(), z.data(), index.size(), cut);
  std::vector<std::uint32_t> near;
  for (std::size_t p = 0; p < index.size(); ++p) {
    grid.candidatesAfter(p, near, NeighbourGrid::Order::Any);
    const PDBAtom& a = atoms[index[p]];
    for (const std::uint32_t q : near) {
      const PDBAtom& b = atoms[index[q]];
      if (a.resid == b.resid) continue;
      const double d =
          std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      if (!(d <= cut)) continue;
      visit(index[p], index[q], type[p], type[q], static_cast<std::size_t>(d / DELTA));
    }
  }
}

}  // namespace qv
