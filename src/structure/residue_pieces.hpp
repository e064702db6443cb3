// Residues whose atoms come in pieces: runs of consecutive records of one
// residue, which a residue split by another's records, or a record out of
// order, makes several of.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "structure/model_records.hpp"

namespace qv {

// A run of consecutive atom records of one residue as the reader names it
// (chain, residue name in columns 18-21, number, insertion code; blanks
// trimmed), with no TER inside.
struct ResiduePiece {
  std::string chain, icode, name;
  std::string chainName;  // the whole chain ID, of which the record holds the first character
  std::optional<int> number;
  bool newChain = false;  // another chain than the piece before, or a TER between
  std::size_t atoms = 0;
  std::set<std::string> atomNames;
};

// The pieces of the atom records of `records`, in their order. `chainNames`,
// when given, holds the whole chain ID of each atom record.
std::vector<ResiduePiece> residuePieces(const std::vector<CoordinateRecord>& records,
                                        const std::vector<std::string>* chainNames);

// Which residue each of a list of pieces is of (numbered from 0 in the order
// they start), given each piece's residue key and atom names. A piece is
// another piece of the latest residue of its key when no atom name repeats
// between them; one that repeats a name is another copy of the residue (two
// copies of a chain), a residue of its own.
struct PieceAtoms {
  std::string key;                         // the residue the piece is of, by name and place
  const std::set<std::string>* atomNames;  // its atoms' names
};
std::vector<std::size_t> residuesOfPieces(const std::vector<PieceAtoms>& pieces);

// The atom name of a record, columns 13-16, blanks trimmed.
std::string recordAtomName(std::string_view line);

}  // namespace qv
