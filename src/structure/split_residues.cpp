/*
 * Finds residues whose atoms are spread over several rows of an atom list. One pass turns each run
 * of equal resid into a row with a label, a key and its atom names; residuesOfPieces then assigns
 * rows to residues, and those with more than one row are reported.
 */
#include "structure/split_residues.hpp"

#include <set>
#include <string>

#include "structure/residue_pieces.hpp"

namespace qv {

namespace {

std::string trimmed(const char* field) {
  std::string text(field);
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

}  // namespace

std::vector<SplitResidue> splitResidues(const AtomList& atoms) {
  std::vector<std::string> names;  // of each row, as a profile shows it: "LEU A:50", "GLU 52A"
  std::vector<std::string> keys;
  std::vector<std::set<std::string>> atomNames;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const PDBAtom& atom = atoms[i];
    if (i == 0 || atom.resid != atoms[i - 1].resid) {
      const std::string chain = trimmed(atom.chain), icode = trimmed(atom.icode),
                        name = trimmed(atom.resname);
      names.push_back(name + " " + (chain.empty() ? "" : chain + ":") + std::to_string(atom.resSeq) + icode);
      // The newlines keep fields apart: without them, chain "1" with number 23 and a blank chain
      // with number 123 would give the same key.
      keys.push_back(name + '\n' + chain + '\n' + std::to_string(atom.resSeq) + '\n' + icode);
      atomNames.emplace_back();
    }
    atomNames.back().insert(atom.atomname);
  }
  std::vector<PieceAtoms> pieces;
  // The pieces point into `atomNames`, which must not grow from here until residuesOfPieces
  // returns.
  for (std::size_t row = 0; row < keys.size(); ++row) pieces.push_back({keys[row], &atomNames[row]});
  const std::vector<std::size_t> residueOf = residuesOfPieces(pieces);
  std::vector<std::size_t> count;
  std::vector<std::size_t> firstRow;
  for (std::size_t row = 0; row < residueOf.size(); ++row) {
    // Residues are numbered in the order they start, so an unseen one equals count.size(). Rows 0,
    // 1, 0 give counts {2, 1}, and only residue 0 is reported, labelled from its first row.
    if (residueOf[row] == count.size()) count.push_back(0), firstRow.push_back(row);
    ++count[residueOf[row]];
  }
  std::vector<SplitResidue> split;
  for (std::size_t r = 0; r < count.size(); ++r)
    if (count[r] > 1) split.push_back({names[firstRow[r]], count[r]});
  return split;
}

}  // namespace qv
