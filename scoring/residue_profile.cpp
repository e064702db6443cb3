/*
 * Shares a structure's energy out over its residues. profileResidues runs the scorer first and
 * goes on only if that succeeds: it makes one entry per residue, adds the distance shares, adds
 * the orientation shares for the extended program, and then forms the totals. The steps are tied
 * together by residueOf, which maps an atom's index to its residue's entry, so residuesOf must run
 * before either share is added.
 */
#include "scoring/residue_profile.hpp"

#include <cmath>

#include "distance/atom_types.hpp"
#include "distance/neighbour_grid.hpp"
#include "orientation/block_pair_bin.hpp"
#include "orientation/orientation_potential.hpp"
#include "orientation/residue_blocks.hpp"

namespace qv {

namespace {

// Strips spaces at both ends and keeps inner ones: " CA " has first 1 and last 2, which gives the
// 2 characters "CA". A blank field gives an empty string. The field must end in a null character.
std::string trimmed(const char* field) {
  std::string text(field);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The residue of every atom, and one entry per residue.
std::vector<std::size_t> residuesOf(const AtomList& atoms, std::vector<ResidueEnergy>& residues) {
  std::vector<std::size_t> residueOf(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Only the preceding atom is compared, so the atoms of a residue must stand together; a key
    // that comes back later opens a second entry. Keys A, A, B give the indices 0, 0, 1.
    if (i == 0 || atoms[i].resid != atoms[i - 1].resid) {
      ResidueEnergy& residue = residues.emplace_back();
      residue.chain = trimmed(atoms[i].chain);
      residue.icode = trimmed(atoms[i].icode);
      residue.name = trimmed(atoms[i].resname);
      residue.number = atoms[i].resSeq;
    }
    residueOf[i] = residues.size() - 1;
  }
  return residueOf;
}

// Every pair the distance sum scores, found through a cell list: typed atoms
// of different residue keys within CUT, the distance formed as the sum forms it.
void shareDistance(const DistanceState& state, const AtomList& atoms,
                   const std::vector<std::size_t>& residueOf, std::vector<ResidueEnergy>& residues) {
  // These arrays run in parallel and hold only the atoms that pass the type test below, so a grid
  // position p is not an atom index; index[p] leads back to the atom.
  std::vector<std::size_t> index;
  std::vector<double> x, y, z;
  std::vector<std::int32_t> type;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const std::int32_t t = atomtype(atoms[i].resname, atoms[i].atomname);
    if (t > 159) continue;
    index.push_back(i);
    type.push_back(t);
    x.push_back(atoms[i].x);
    y.push_back(atoms[i].y);
    z.push_back(atoms[i].z);
  }
  const NeighbourGrid grid(x.data(), y.data(), z.data(), index.size(), state.CUT);
  std::vector<std::uint32_t> near;
  for (std::size_t p = 0; p < index.size(); ++p) {
    grid.candidatesAfter(p, near, NeighbourGrid::Order::Any);
    const PDBAtom& a = atoms[index[p]];
    for (const std::uint32_t q : near) {
      const PDBAtom& b = atoms[index[q]];
      if (a.resid == b.resid) continue;
      const double d =
          std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      // The grid only proposes candidates, so the exact distance is tested here. The negated form
      // also drops a NaN distance, which must not reach the cast to a bin number.
      if (!(d <= state.CUT)) continue;
      // The quotient is truncated, so a distance of 2.5 DELTA falls in bin 2.
      const double energy = state.kbp(static_cast<std::size_t>(type[p]), static_cast<std::size_t>(type[q]),
                                      static_cast<std::size_t>(d / DELTA));
      // Half goes to each side, so the residues' distance shares add up to the sum over the pairs:
      // an energy of -0.8 gives -0.4 to both.
      residues[residueOf[index[p]]].distance += 0.5 * energy;
      residues[residueOf[index[q]]].distance += 0.5 * energy;
    }
  }
}

// Every ordered block pair the orientation sum scores, given to the residue
// of the first block's reference atom.
void shareOrientation(const OrientationState& state, const AtomList& atoms,
                      const std::vector<std::size_t>& residueOf, std::vector<ResidueEnergy>& residues) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  std::vector<double> x, y, z;
  for (const ResidueBlock& block : blocks) {
    x.push_back(block.atom[0]->x);
    y.push_back(block.atom[0]->y);
    z.push_back(block.atom[0]->z);
  }
  // The window ends at 10 A; BlockPairBin makes the exact test.
  const NeighbourGrid grid(x.data(), y.data(), z.data(), blocks.size(), 10.0);
  std::vector<std::uint32_t> near;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    grid.candidates(i, near, NeighbourGrid::Order::Any);
    // The block's atom pointer points into atoms, so the subtraction gives the index that
    // residueOf expects. This holds only while the blocks refer to this same list.
    const auto atom = static_cast<std::size_t>(blocks[i].atom[0] - atoms.data());
    for (const std::uint32_t j : near) {
      // The pairs (i, j) and (j, i) are binned separately, so the energy goes whole to block i and
      // is not halved as the distance energy is.
      const std::int32_t bin = BlockPairBin(blocks[i], blocks[j]);
      if (bin == kNoBin) continue;
      residues[residueOf[atom]].orientation +=
          SCB(state, static_cast<std::size_t>(blocks[i].type), static_cast<std::size_t>(blocks[j].type),
              static_cast<std::size_t>(bin));
    }
  }
}

}  // namespace

ResidueProfile profileResidues(const TableSet& tables, StructureScorer& scorer, const AtomList& atoms,
                               std::int32_t Nres, bool extended) {
  ResidueProfile profile;
  profile.program = extended ? scorer.scoreExtendedAtoms(atoms, Nres) : scorer.scoreBasicAtoms(atoms, Nres);
  // A failed score returns with no residues; the reason is in profile.program.
  if (!profile.program.scored) return profile;
  const std::vector<std::size_t> residueOf = residuesOf(atoms, profile.residues);
  shareDistance(scorer.potential(extended, Nres), atoms, residueOf, profile.residues);
  if (extended) shareOrientation(tables.orientation, atoms, residueOf, profile.residues);
  // Orientation enters the total with weight 0.1: distance -12 and orientation -5 give -12.5.
  for (ResidueEnergy& residue : profile.residues)
    residue.total = extended ? residue.distance + 0.1 * residue.orientation : residue.distance;
  return profile;
}

}  // namespace qv
