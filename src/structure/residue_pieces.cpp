/*
 * Cuts coordinate records into runs of one residue, and works out which runs belong together.
 * residuePieces reads fixed columns of each atom record and either extends the last piece or
 * starts a new one. residuesOfPieces is a separate step on keys and atom-name sets, joining runs
 * that share a key but no atom name. Neither keeps state between calls.
 */
#include "structure/residue_pieces.hpp"

#include <algorithm>
#include <charconv>
#include <map>

namespace qv {

namespace {

std::string trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  return std::string(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// `first` counts from 0, so PDB column 22 is 21 here. A line too short for the field gives an
// empty view, where substr alone would throw.
std::string_view column(std::string_view line, std::size_t first, std::size_t count) {
  return first < line.size() ? line.substr(first, count) : std::string_view();
}

std::optional<int> residueNumber(std::string_view field) {
  const std::string text = trimmed(field);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // The whole trimmed field must be a number: "12A" or a blank gives nullopt. Two such fields
  // compare equal in residuePieces.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

}  // namespace

std::string recordAtomName(std::string_view line) { return trimmed(column(line, 12, 4)); }

std::vector<ResiduePiece> residuePieces(const std::vector<CoordinateRecord>& records,
                                        const std::vector<std::string>* chainNames) {
  std::vector<ResiduePiece> pieces;
  bool ter = true;
  std::size_t atom = 0;
  for (const CoordinateRecord& record : records) {
    if (!record.atom) {
      ter = true;
      continue;
    }
    ResiduePiece piece;
    piece.chain = trimmed(column(record.line, 21, 1));
    piece.icode = trimmed(column(record.line, 26, 1));
    piece.name = trimmed(column(record.line, 17, 4));
    // `atom` counts atom records alone, so other records don't shift the names; an atom past the
    // end of the list falls back to its one-character chain.
    piece.chainName = chainNames != nullptr && atom < chainNames->size() ? (*chainNames)[atom] : piece.chain;
    piece.number = residueNumber(column(record.line, 22, 4));
    ++atom;
    ResiduePiece* last = pieces.empty() ? nullptr : &pieces.back();
    if (!ter && last != nullptr && last->chainName == piece.chainName && last->chain == piece.chain &&
        last->number == piece.number && last->icode == piece.icode && last->name == piece.name) {
      ++last->atoms;
      last->atomNames.insert(recordAtomName(record.line));
      continue;
    }
    // A change of the chain column alone starts a piece, but not a new chain.
    piece.newChain = ter || last == nullptr || last->chainName != piece.chainName;
    piece.atoms = 1;
    piece.atomNames.insert(recordAtomName(record.line));
    pieces.push_back(std::move(piece));
    ter = false;
  }
  return pieces;
}

std::vector<std::size_t> residuesOfPieces(const std::vector<PieceAtoms>& pieces) {
  std::vector<std::size_t> residueOf(pieces.size());
  std::vector<std::set<std::string>> atomsOf;  // per residue, of all its pieces so far
  std::map<std::string, std::size_t> latest;   // each key's last residue
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const std::set<std::string>& names = *pieces[p].atomNames;
    const auto found = latest.find(pieces[p].key);
    // With one key throughout, {N, CA} then {C, O} are both residue 0; a following {N} repeats a
    // name and becomes residue 1. A later {CB} is tested against residue 1 only, since `latest`
    // has moved on.
    if (found != latest.end() && std::none_of(names.begin(), names.end(), [&](const std::string& name) {
          return atomsOf[found->second].count(name) != 0;
        })) {
      residueOf[p] = found->second;
      atomsOf[found->second].insert(names.begin(), names.end());
      continue;
    }
    residueOf[p] = atomsOf.size();
    latest[pieces[p].key] = atomsOf.size();
    atomsOf.push_back(names);
  }
  return residueOf;
}

}  // namespace qv
