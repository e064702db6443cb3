// A model's PDB records written as mmCIF, with a value per residue piece as
// every atom's B-factor.
#pragma once

#include <string>
#include <vector>

#include "structure/model_records.hpp"
#include "structure/residue_pieces.hpp"

namespace qv {

// mmCIF of the records: every atom in their order, a chain per run of one
// chain ID, a residue per piece, each atom's B-factor the value of its piece
// (`values[p]` for `pieces[p]`), its group_PDB (ATOM or HETATM) and formal
// charge as read. A chain's polymer is its standard amino acids (and
// nucleotides) written as ATOM, with what lies between them and what is
// linked to their ends (caps such as ACE, residues such as CYX or MSE):
// one entity per sequence; every other residue is a non-polymer entity of
// its name, or water. No cell: the records hold none. Throws InputError for
// records gemmi cannot read, OutputError for those it cannot write.
std::string valuedMmcifText(const std::vector<CoordinateRecord>& records,
                            const std::vector<ResiduePiece>& pieces, const std::vector<double>& values,
                            const std::string& name);

}  // namespace qv
