// The coordinate records of one model of PDB records, as a model written
// back keeps them.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

// An ATOM, HETATM or TER record of the model.
struct CoordinateRecord {
  // Through the element (columns 77-78), and the formal charge (79-80) when
  // those columns hold one.
  std::string_view line;
  bool atom = false;  // ATOM or HETATM, else TER
};

// The coordinate records of one model of `records` (as StructureFile::model
// gives it: a model after the first begins with the ENDMDL line of the model
// before it). Everything else (headers, anisotropic factors, connections) is
// no part of what was scored.
std::vector<CoordinateRecord> modelRecords(std::string_view records);

}  // namespace qv
