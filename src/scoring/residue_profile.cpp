#include "scoring/residue_profile.hpp"

#include "structure/program_description.hpp"
#include "distance/atom_pair_walk.hpp"
#include "orientation/block_pair_walk.hpp"
#include "orientation/orientation_potential.hpp"

namespace qv {

namespace {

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

// Each atom pair's energy, half to each of its two residues.
void shareDistance(const DistanceState& state, const AtomList& atoms,
                   const std::vector<std::size_t>& residueOf, std::vector<ResidueEnergy>& residues) {
  walkAtomPairs(atoms, state.CUT,
                [&](std::size_t i, std::size_t j, std::size_t ti, std::size_t tj, std::size_t bin) {
                  const double energy = state.kbp(ti, tj, bin);
                  residues[residueOf[i]].distance += 0.5 * energy;
                  residues[residueOf[j]].distance += 0.5 * energy;
                });
}

// Each ordered block pair's energy, to the residue of the first block's
// reference atom.
void shareOrientation(const OrientationState& state, const AtomList& atoms,
                      const std::vector<std::size_t>& residueOf, std::vector<ResidueEnergy>& residues) {
  const std::vector<ResidueBlock> blocks = AssembleBlocks(atoms);
  walkBlockPairs(blocks, [&](std::size_t a, std::size_t b, std::size_t bin) {
    const auto atom = static_cast<std::size_t>(blocks[a].atom[0] - atoms.data());
    residues[residueOf[atom]].orientation +=
        SCB(state, static_cast<std::size_t>(blocks[a].type), static_cast<std::size_t>(blocks[b].type), bin);
  });
}

}  // namespace

ResidueProfile profileResidues(const TableSet& tables, StructureScorer& scorer, const AtomList& atoms,
                               std::int32_t Nres, Program program) {
  const ProgramDescription& description = describe(program);
  ResidueProfile profile;
  profile.program = program == Program::calQVSCB4 ? scorer.scoreCalQVSCB4Atoms(atoms, Nres)
                                                  : scorer.scoreCalQVAtoms(atoms, Nres);
  if (!profile.program.scored) return profile;
  const std::vector<std::size_t> residueOf = residuesOf(atoms, profile.residues);
  shareDistance(scorer.potential(program, Nres), atoms, residueOf, profile.residues);
  if (description.hasOrientation()) shareOrientation(tables.orientation, atoms, residueOf, profile.residues);
  for (ResidueEnergy& residue : profile.residues)
    residue.total = description.total(residue.distance, residue.orientation);
  return profile;
}

}  // namespace qv
