/*
 * Turns atom lists into program scores: refuse an empty list, get the distance potential for the
 * residue count, walk the atom pairs with it, then form the total and test it. Potentials sit in a
 * list reached only through potential(), which reorders, evicts and builds, so two threads must
 * not use one scorer at once. The result builders take a finished distance sum and leave that list
 * alone, which lets one sum serve both programs when their counts and atoms agree. The tables are
 * held by reference and must outlive the scorer.
 */
#include "scoring/structure_scorer.hpp"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "base/messages.hpp"
#include "distance/distance_potential.hpp"
#include "distance/pair_sum.hpp"
#include "orientation/orientation_potential.hpp"
#include "qv/error.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_text.hpp"

namespace qv {

namespace {

// The energy terms keep the defaults of ProgramScore, so a failure tells the residue and atom
// counts but carries no partial energies.
ProgramScore failed(std::string error, std::int32_t Nres, std::size_t atoms) {
  ProgramScore result;
  result.error = std::move(error);
  result.Nres = Nres;
  result.atoms = atoms;
  return result;
}

// Whether calQV's list (residues keyed by number) and calQVSCB4's list
// (residues keyed by run) exclude the same pairs of the same atoms: the same
// atoms in the same order, and no residue number that starts two runs.
bool samePairing(const AtomList& basic, const AtomList& extended) {
  if (basic.size() != extended.size()) return false;
  std::unordered_set<std::int32_t> started;
  for (std::size_t i = 0; i < basic.size(); ++i) {
    const PDBAtom& a = basic[i];
    const PDBAtom& b = extended[i];
    // Coordinates are compared exactly, without a tolerance, because a shared sum must be made of
    // identical additions. A NaN coordinate equals nothing, so it also leads to separate sums.
    if (!(a.x == b.x && a.y == b.y && a.z == b.z) || a.resSeq != b.resSeq ||
        std::memcmp(a.atomname, b.atomname, sizeof a.atomname) != 0 ||
        std::memcmp(a.resname, b.resname, sizeof a.resname) != 0)
      return false;
    // A run starts where the number changes, and insert() fails for a number already seen. Numbers
    // 5, 5, 6, 5 are refused at the last atom: keyed by number it would join the first two, keyed
    // by run it would not.
    if ((i == 0 || a.resSeq != basic[i - 1].resSeq) && !started.insert(a.resSeq).second) return false;
  }
  return true;
}

}  // namespace

// Zero is raised to one because potential() evicts once the list has reached its capacity, and
// with zero it would pop from an empty list.
StructureScorer::StructureScorer(const TableSet& tables, std::size_t cachedPotentials)
    : tables_(tables), capacity_(cachedPotentials == 0 ? 1 : cachedPotentials) {}

// The reference points into the cache and holds until a later call evicts that entry, so finish a
// sum before asking for another potential. With a capacity of 2, requests for 100, 120, 100 and
// 150 residues of one program drop 120 at the last, since the second 100 moved its entry to the
// front.
const DistanceState& StructureScorer::potential(Program program, std::int32_t Nres) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (it->program == program && it->state.Nres == Nres) {
      cache_.splice(cache_.begin(), cache_, it);
      return cache_.front().state;
    }
  if (program == Program::both || !tables_.programs || !runsProgram(*tables_.programs, program))
    throw Error("count tables for this program were not loaded");
  if (cache_.size() >= capacity_) cache_.pop_back();
  cache_.push_front(Cached{program, {}});
  DistanceState& state = cache_.front().state;
  // Nres must be set before BuildRefState, the step through which the residue count enters the
  // potential.
  setupDistancePotential(state);
  state.Nres = Nres;
  BuildRefState(state);
  BuildKBP(state, program == Program::calQVSCB4 ? tables_.extendedCounts : tables_.basicCounts);
  return state;
}

ProgramScore StructureScorer::scoreCalQVAtoms(const AtomList& atoms, std::int32_t Nres) {
  if (atoms.empty()) return failed(messages::kNoAtoms, Nres, 0);
  return calQVResult(atoms, Nres, sumPairPotential(potential(Program::calQV, Nres), atoms, 0.0));
}

// Orientation is not assigned here, so total() gets the value a fresh ProgramScore holds. Callers
// have already ruled out an empty list.
ProgramScore StructureScorer::calQVResult(const AtomList& atoms, std::int32_t Nres, double distance) const {
  ProgramScore result;
  result.Nres = Nres;
  result.atoms = atoms.size();
  result.distance = distance;
  result.total = describe(Program::calQV).total(result.distance, result.orientation);
  if (!std::isfinite(result.total)) return failed(messages::kNotFinite, Nres, atoms.size());
  result.ok = true;
  return result;
}

ProgramScore StructureScorer::scoreCalQVSCB4Atoms(const AtomList& atoms, std::int32_t Nres) {
  if (atoms.empty()) return failed(messages::kNoAtoms, Nres, 0);
  return calQVSCB4Result(atoms, Nres, sumPairPotential(potential(Program::calQVSCB4, Nres), atoms, 0.0));
}

ProgramScore StructureScorer::scoreSharing(Program program, const AtomList& atoms, std::int32_t Nres,
                                           const EnergyShares& distance, const EnergyShares& orientation) {
  if (atoms.empty()) return failed(messages::kNoAtoms, Nres, 0);
  // For calQV the orientation shares are left untouched. Program::both with a non-empty list ends
  // in the Error thrown by potential().
  const double sum = sumPairPotential(potential(program, Nres), atoms, 0.0, VectorWidth::Widest, &distance);
  return program == Program::calQVSCB4 ? calQVSCB4Result(atoms, Nres, sum, &orientation)
                                       : calQVResult(atoms, Nres, sum);
}

ProgramScore StructureScorer::calQVSCB4Result(const AtomList& atoms, std::int32_t Nres, double distance,
                                              const EnergyShares* orientation) const {
  ProgramScore result;
  result.Nres = Nres;
  result.atoms = atoms.size();
  result.distance = distance;
  result.orientation = sumOrientation(tables_.orientation, atoms, 0.0, orientation);
  result.total = describe(Program::calQVSCB4).total(result.distance, result.orientation);
  if (!std::isfinite(result.total)) return failed(messages::kNotFinite, Nres, atoms.size());
  result.ok = true;
  return result;
}

// The atom-by-atom comparison comes last, after the cheap tests. Since samePairing wants equal
// sizes, refusing an empty extended list refuses an empty basic one too, and both then get their
// no-atoms failure on the separate paths.
bool StructureScorer::sharesDistanceSum(const AtomList& basicAtoms, std::int32_t basicNres,
                                        const AtomList& extendedAtoms, std::int32_t extendedNres) const {
  return tables_.sameDistanceCounts && basicNres == extendedNres && !extendedAtoms.empty() &&
         samePairing(basicAtoms, extendedAtoms);
}

ProgramScore StructureScorer::scoreCalQVBeside(const AtomList& basicAtoms, std::int32_t basicNres,
                                               const AtomList& extendedAtoms, std::int32_t extendedNres,
                                               double extendedDistance) {
  if (!sharesDistanceSum(basicAtoms, basicNres, extendedAtoms, extendedNres))
    return scoreCalQVAtoms(basicAtoms, basicNres);
  // calQV's own potential is neither looked up nor built on this path.
  return calQVResult(basicAtoms, basicNres, extendedDistance);
}

std::pair<ProgramScore, ProgramScore> StructureScorer::scoreBothAtoms(const AtomList& basicAtoms,
                                                                      std::int32_t basicNres,
                                                                      const AtomList& extendedAtoms,
                                                                      std::int32_t extendedNres) {
  if (!sharesDistanceSum(basicAtoms, basicNres, extendedAtoms, extendedNres))
    return {scoreCalQVAtoms(basicAtoms, basicNres), scoreCalQVSCB4Atoms(extendedAtoms, extendedNres)};
  // One potential under the calQVSCB4 key serves both results, so calQV takes no cache slot of its
  // own.
  const double distance = sumPairPotential(potential(Program::calQVSCB4, extendedNres), extendedAtoms, 0.0);
  return {calQVResult(basicAtoms, basicNres, distance),
          calQVSCB4Result(extendedAtoms, extendedNres, distance)};
}

}  // namespace qv
