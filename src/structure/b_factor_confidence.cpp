/*
 * Groups consecutive atoms into residues and turns their B-factors into one confidence each. All
 * atoms are checked before the first residue is made, so a refused file yields a note and two
 * empty lists, never a partial result. The scale is settled once, from the largest value, and
 * applied to every residue.
 */
#include "structure/b_factor_confidence.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {

namespace {

bool sameResidue(const PDBAtom& a, const PDBAtom& b) {
  return a.chainRun == b.chainRun && a.resSeq == b.resSeq &&
         std::memcmp(a.chain, b.chain, sizeof a.chain) == 0 &&
         std::memcmp(a.icode, b.icode, sizeof a.icode) == 0;
}

// The reader keeps the blanks that follow a name in its field ("CA  ").
bool isCA(const PDBAtom& atom) {
  // The prefix test alone would let "CAB" through; the loop refuses it at the B.
  if (std::strncmp(atom.atomname, "CA", 2) != 0) return false;
  for (const char* rest = atom.atomname + 2; *rest != '\0'; ++rest)
    if (*rest != ' ') return false;
  return true;
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Each residue weighs the same, however many atoms it has.
std::optional<double> ResidueConfidences::mean() const {
  if (residues.empty()) return std::nullopt;
  double sum = 0;
  for (const double value : residues) sum += value;
  return sum / static_cast<double>(residues.size());
}

ResidueConfidences confidenceFromBFactors(const AtomList& atoms) {
  ResidueConfidences read;
  if (atoms.empty()) {
    read.note = "no confidence: no atoms";
    return read;
  }
  const auto [low, high] = std::minmax_element(
      atoms.begin(), atoms.end(), [](const PDBAtom& a, const PDBAtom& b) { return a.bfactor < b.bfactor; });
  // A NaN compares false both ways: it is caught as a value outside 0-100.
  for (const PDBAtom& atom : atoms)
    if (!(atom.bfactor >= 0 && atom.bfactor <= 100)) {
      read.note = "no confidence: a B-factor of " + number(atom.bfactor) + " lies outside 0-100";
      return read;
    }
  // Tested after the range, so a file of -5 throughout is reported as out of range, not as
  // uniform. A single atom in range also ends here.
  if (low->bfactor == high->bfactor) {
    read.note = "no confidence: every B-factor is " + number(low->bfactor);
    return read;
  }
  // A largest value of 0.92 gives the factor 100 and becomes 92; a largest of 1.5 leaves the
  // values as they are.
  const double factor = high->bfactor <= 1 ? 100 : 1;
  for (std::size_t first = 0; first < atoms.size();) {
    std::size_t end = first + 1;
    while (end < atoms.size() && sameResidue(atoms[first], atoms[end])) ++end;
    double sum = 0;
    std::optional<double> ca;
    for (std::size_t i = first; i < end; ++i) {
      sum += atoms[i].bfactor;
      if (!ca && isCA(atoms[i])) ca = atoms[i].bfactor;
    }
    read.starts.push_back(first);
    // Without a CA, atoms of 0.5 and 0.7 under the factor 100 give 60. With several CAs in the
    // run, the first decides.
    read.residues.push_back(factor * (ca ? *ca : sum / static_cast<double>(end - first)));
    first = end;
  }
  return read;
}

}  // namespace qv
