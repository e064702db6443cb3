/*
 * Splits a structure's energy over its residues. Atoms are first mapped to residue entries, then
 * the scorer adds each term to the slot its atom maps to, and the slots are copied into the
 * entries. Map, slots and entries share one residue index.
 */
#include "scoring/residue_profile.hpp"

#include "structure/program_description.hpp"

namespace qv {

namespace {

std::string trimmed(const char* field) {
  std::string text(field);
  const std::size_t first = text.find_first_not_of(' ');
  // An all-blank field has no first character, and substr would throw on npos.
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The residue of every atom, and one entry per residue.
std::vector<std::uint32_t> residuesOf(const AtomList& atoms, std::vector<ResidueScore>& residues) {
  std::vector<std::uint32_t> residueOf(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Only the previous atom is compared: keys P, P, Q, P give indices 0, 0, 1, 2, so a key that
    // comes back later opens a new entry.
    if (i == 0 || atoms[i].resid != atoms[i - 1].resid) {
      ResidueScore& residue = residues.emplace_back();
      residue.chain = trimmed(atoms[i].chain);
      residue.icode = trimmed(atoms[i].icode);
      residue.name = trimmed(atoms[i].resname);
      residue.residue = atoms[i].resSeq;
      residue.chainRun = atoms[i].chainRun;
    }
    residueOf[i] = static_cast<std::uint32_t>(residues.size() - 1);
  }
  return residueOf;
}

}  // namespace

Profile profileResidues(StructureScorer& scorer, const AtomList& atoms, std::int32_t Nres, Program program) {
  const ProgramDescription& description = describe(program);
  Profile profile;
  const std::vector<std::uint32_t> residueOf = residuesOf(atoms, profile.residues);
  // Starts at zero because terms are added on.
  std::vector<double> distance(profile.residues.size(), 0.0), orientation(profile.residues.size(), 0.0);
  profile.program = scorer.scoreSharing(program, atoms, Nres, {residueOf.data(), distance.data()},
                                        {residueOf.data(), orientation.data()});
  if (!profile.program.ok) {
    profile.residues.clear();
    return profile;
  }
  for (std::size_t r = 0; r < profile.residues.size(); ++r) {
    ResidueScore& residue = profile.residues[r];
    residue.distance = distance[r];
    residue.orientation = orientation[r];
    residue.total = description.total(residue.distance, residue.orientation);
  }
  return profile;
}

}  // namespace qv
