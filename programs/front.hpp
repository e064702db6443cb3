// What both scorers share around the science: the command line, loading the
// structure, messages, the result line and exit statuses.
#pragma once

#include <functional>
#include <optional>

#include "distance/distance_state.hpp"
#include "structure/structure_reader.hpp"

namespace qv {

// The two-line usage text on standard error.
void Usage();

// Checks the command line, opens the structure, sets up the distance tables,
// reads the atoms with `filter` (counting residues into state.Nres) and closes
// the file. On failure the message is written and nothing is returned.
std::optional<AtomList> loadStructure(int argc, char** argv, RecordFilter filter, DistanceState& state);

// Prints the result line, or refuses an energy that is not a finite number.
// Returns the exit status.
int report(double energy);

// Runs a program body, turning a refused count file or exhausted memory into
// a one-line message and status 1.
int runGuarded(const std::function<int()>& body);

}  // namespace qv
