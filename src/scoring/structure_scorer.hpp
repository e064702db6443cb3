// Scores structures with loaded count tables exactly as calQV and
// calQVSCB4 do, many structures per table load. One scorer per thread: it
// keeps the potentials it built for recent residue counts, since the
// potential depends on the scored structure's residue count only through
// the reference state.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <utility>

#include "distance/distance_state.hpp"
#include "distance/energy_shares.hpp"
#include "qv/results.hpp"
#include "scoring/cached_potentials.hpp"
#include "scoring/table_set.hpp"
#include "structure/pdb_atom.hpp"

namespace qv {

class StructureScorer {
 public:
  explicit StructureScorer(const TableSet& tables, std::size_t cachedPotentials = kPotentialsPerScorer);

  // calQV: ATOM and HETATM records, residues keyed by number; data.dat.
  // calQVSCB4: ATOM records, residues keyed by order; qv.dat and scb.dat.
  // The atoms are read with the program's filter.
  ProgramScore scoreCalQVAtoms(const AtomList& atoms, std::int32_t Nres);
  ProgramScore scoreCalQVSCB4Atoms(const AtomList& atoms, std::int32_t Nres);

  // `program` (calQV or calQVSCB4) on its atoms, as above, with each scored
  // pair's energy shared out as the sums add it (distance/energy_shares.hpp):
  // the walk that makes the total also makes its shares.
  ProgramScore scoreSharing(Program program, const AtomList& atoms, std::int32_t Nres,
                            const EnergyShares& distance, const EnergyShares& orientation);

  // Both programs on the atoms each read from one structure: {calQV, calQVSCB4}.
  // When data.dat and qv.dat hold the same counts and both programs pair the
  // same atoms in the same way (same atoms in the same order, no residue
  // number starting two runs, same Nres), their distance sums are the same
  // additions in the same order, so the sum is made once.
  std::pair<ProgramScore, ProgramScore> scoreBothAtoms(const AtomList& basicAtoms, std::int32_t basicNres,
                                                       const AtomList& extendedAtoms,
                                                       std::int32_t extendedNres);

  // calQV on its atoms once calQVSCB4's distance sum over its own atoms is
  // known (`extendedDistance`, from the extended atoms scored or profiled):
  // that very sum when the two pair the same atoms alike, as in
  // scoreBothAtoms, else calQV's own walk.
  ProgramScore scoreCalQVBeside(const AtomList& basicAtoms, std::int32_t basicNres,
                                const AtomList& extendedAtoms, std::int32_t extendedNres,
                                double extendedDistance);

  // The distance potential (kbp, CUT) of `program` (calQV or calQVSCB4) for
  // a residue count, from that program's distance counts.
  const DistanceState& potential(Program program, std::int32_t Nres);

  const TableSet& tables() const { return tables_; }

 private:
  // Whether calQVSCB4's distance sum over the extended atoms is calQV's over
  // the basic ones: the same counts, the same atoms paired alike.
  bool sharesDistanceSum(const AtomList& basicAtoms, std::int32_t basicNres, const AtomList& extendedAtoms,
                         std::int32_t extendedNres) const;
  // A program's result from its distance sum.
  ProgramScore calQVResult(const AtomList& atoms, std::int32_t Nres, double distance) const;
  ProgramScore calQVSCB4Result(const AtomList& atoms, std::int32_t Nres, double distance,
                               const EnergyShares* orientation = nullptr) const;

  struct Cached {
    Program program;
    DistanceState state;
  };
  const TableSet& tables_;
  std::size_t capacity_;
  std::list<Cached> cache_;  // most recently used first
};

}  // namespace qv
