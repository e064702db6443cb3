// A model's PDB records written as mmCIF, the B-factors as read and a value
// per residue piece in ModelCIF quality tables.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "structure/mmcif_records.hpp"
#include "structure/model_records.hpp"
#include "structure/residue_pieces.hpp"

namespace qv {

// The scores the quality tables carry: a local metric of each residue's
// value (named `name`, said in `description`: an energy, its running mean,
// local_z), local_z of each residue where known, and the model's z.
struct QualityMetrics {
  std::string name = "energy", description = "energy of the residue";
  std::optional<double> z;
  const MmcifQuality* own = nullptr;  // the input's own tables, written first
};

// What a residue piece carries: its row's value and local_z; nothing for a
// piece with no row (water, a ligand the program left out).
struct PieceQuality {
  std::optional<double> value, localZ;
};

// mmCIF of the records: every atom in their order, a chain per run of one
// chain ID, a residue per piece, each atom's B-factor, group_PDB (ATOM or
// HETATM) and formal charge as read. ModelCIF's _ma_qa_metric tables give
// the model's z (global) and each polymer residue's value and local_z
// (local, from `quality[p]` of its first piece `pieces[p]`), which viewers
// colour by. A chain's polymer is its standard amino acids (and
// nucleotides) written as ATOM, with what lies between them and what is
// linked to their ends (caps such as ACE, residues such as CYX or MSE):
// one entity per sequence; every other residue is a non-polymer entity of
// its name, or water. No cell: the records hold none. Throws InputError for
// records gemmi cannot read, OutputError for those it cannot write.
std::string valuedMmcifText(const std::vector<CoordinateRecord>& records,
                            const std::vector<ResiduePiece>& pieces, const std::vector<PieceQuality>& quality,
                            const QualityMetrics& metrics, const std::string& name);

}  // namespace qv
