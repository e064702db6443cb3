// Atom serial numbers past the five digits of a PDB record's columns.
#pragma once

#include <string>

namespace qv {

// A serial (from 0) in the five columns of a record: past 99999 in
// hybrid-36 (A0000 and on), as gemmi and other PDB readers read it.
std::string hybrid36Serial(int serial);

}  // namespace qv
