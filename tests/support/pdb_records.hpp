// Structure-file records written by the tests, in the fixed columns the
// reader expects.
#pragma once

#include <string>

namespace qv::testing {

// One ATOM (or other) record line with full occupancy.
std::string atomRecord(const char* record, int serial, const char* atomname, const char* resname, char chain,
                       int resseq, double x, double y, double z, double occupancy = 1.0, char altloc = ' ');

}  // namespace qv::testing
