// One atom record of a structure file, and the atom list the scorers walk.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// Text fields are NUL-terminated and zero-filled after the terminator, so two
// names are equal exactly when their eight bytes are.
struct PDBAtom {
  double x = 0, y = 0, z = 0;
  double occupancy = 0, bfactor = 0;
  std::int32_t serial = 0;
  std::int32_t resid = 0;   // residue key: running index or residue number, by filter
  std::int32_t resSeq = 0;  // residue sequence number as read, for reports
  // The run of a chain the atom lies in, counted from 0 in file order: a TER
  // record, a MODEL or ENDMDL line, or a new chain ID starts the next. For
  // residue profiles (what neighbours a residue has in sequence); the
  // scorers never read it.
  std::int32_t chainRun = 0;
  char record[8] = {};
  char atomname[8] = {};
  char resname[8] = {};
  char icode[8] = {};
  char chain[8] = {};
};

// The atoms in file order.
using AtomList = std::vector<PDBAtom>;

}  // namespace qv
