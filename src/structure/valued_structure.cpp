#include "structure/valued_structure.hpp"

#include <map>
#include <optional>
#include <tuple>

#include "structure/model_records.hpp"
#include "structure/residue_pieces.hpp"
#include "structure/valued_mmcif.hpp"
#include "structure/valued_pdb.hpp"

namespace qv {

namespace {

using ResidueKey = std::tuple<std::string, int, std::string>;  // chain, number, icode

// Each piece gets the profile's row made of it, if any. A row is matched
// once, by chain, number, insertion code and name, in order, so that a
// residue whose number repeats (a second copy of a chain, a residue split by
// another) finds its own row. The scorer reads consecutive atoms of one
// number as one residue, whatever their insertion code, name or chain (52
// and 52A): the pieces after the first of such a run carry its value. Atoms
// the program skipped (HETATM for calQVSCB4) do not end a run, so a piece
// with no row of its own leaves it going.
std::vector<std::optional<std::size_t>> pieceRows(const std::vector<ResiduePiece>& pieces,
                                                  const std::vector<ResidueScore>& rows) {
  std::map<ResidueKey, std::vector<std::size_t>> byKey;
  for (std::size_t i = 0; i < rows.size(); ++i)
    byKey[{rows[i].chain, rows[i].residue, rows[i].icode}].push_back(i);
  std::vector<bool> used(rows.size(), false);
  std::vector<std::optional<std::size_t>> rowOf(pieces.size());
  std::optional<int> runNumber;
  std::optional<std::size_t> runRow;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    const ResiduePiece& piece = pieces[p];
    if (!piece.number) continue;
    if (runNumber == piece.number) {
      rowOf[p] = runRow;
      continue;
    }
    const auto found = byKey.find({piece.chain, *piece.number, piece.icode});
    if (found == byKey.end()) continue;
    for (const std::size_t i : found->second)
      if (!used[i] && rows[i].name == piece.name) {
        used[i] = true;
        rowOf[p] = runRow = i;
        runNumber = piece.number;
        break;
      }
  }
  return rowOf;
}

}  // namespace

std::string energyStructureText(std::string_view records, const std::vector<ResidueScore>& rows,
                                const std::vector<double>& values, StructureFormat format,
                                const std::string& name, const std::vector<std::string>* chainNames,
                                const QualityMetrics& metrics) {
  const std::vector<CoordinateRecord> kept = modelRecords(records);
  const std::vector<ResiduePiece> pieces = residuePieces(kept, chainNames);
  const std::vector<std::optional<std::size_t>> rowOf = pieceRows(pieces, rows);
  if (format == StructureFormat::pdb) {
    std::vector<double> valueOf(pieces.size(), kNoEnergyValue);
    for (std::size_t p = 0; p < pieces.size(); ++p)
      if (rowOf[p]) valueOf[p] = values[*rowOf[p]];
    return valuedPdbText(kept, pieces, valueOf);
  }
  std::vector<PieceQuality> quality(pieces.size());
  for (std::size_t p = 0; p < pieces.size(); ++p)
    if (rowOf[p]) quality[p] = {values[*rowOf[p]], rows[*rowOf[p]].localZ};
  return valuedMmcifText(kept, pieces, quality, metrics, name);
}

}  // namespace qv
