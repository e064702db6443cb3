// A predictor's per-residue confidence (pLDDT, 0-100) as written in the
// B-factor column, read only when the user says the file carries it: values
// alone cannot tell a pLDDT from an experimental B-factor.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "structure/pdb_atom.hpp"

namespace qv {

struct ResidueConfidences {
  // One value a residue, in file order, on the 0-100 scale: the CA's
  // B-factor, or the mean over the residue's atoms when it has no CA.
  std::vector<double> residues;
  // Of B-factors: the index of each residue's first atom in the atoms read,
  // which says whose value it is (chain, number, insertion code).
  std::vector<std::size_t> starts;
  // Why there is none (residues empty): no atoms, all B-factors equal (a
  // file of zeros among them), or a value outside 0-100.
  std::string note;

  std::optional<double> mean() const;
};

// The scale read from the atoms' B-factors: a largest value of at most 1 is
// the 0-1 scale (times 100), anything else 0-100. A residue is a run of
// atoms of one chain run, chain, number and insertion code.
ResidueConfidences confidenceFromBFactors(const AtomList& atoms);

}  // namespace qv
