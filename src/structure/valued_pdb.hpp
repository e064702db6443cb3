// A model's PDB records written back with a value per residue piece in the
// B-factor column.
#pragma once

#include <string>
#include <vector>

#include "structure/model_records.hpp"
#include "structure/residue_pieces.hpp"

namespace qv {

// Values the six B-factor columns of a PDB record can hold, written with two
// decimals, or one or none where two do not fit (-240.8); mmCIF takes any.
inline constexpr double kLowestPdbValue = -99999, kHighestPdbValue = 999999;

// The records as read (ATOM or HETATM, formal charge and all), each atom's
// B-factor (columns 61-66) the value of its piece (`values[p]` for
// `pieces[p]`), then END.
std::string valuedPdbText(const std::vector<CoordinateRecord>& records,
                          const std::vector<ResiduePiece>& pieces, const std::vector<double>& values);

}  // namespace qv
