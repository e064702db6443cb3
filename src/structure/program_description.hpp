// What each of the two programs is to the scoring core: the facts users see
// (its name, count tables and orientation weight, written once in
// qv/program.hpp), the records it reads and how its total is made.
// Everything that chooses a program reads it from here.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "qv/error.hpp"
#include "qv/program.hpp"
#include "structure/structure_reader.hpp"

namespace qv {

struct ProgramDescription {
  Program program;
  RecordFilter records;  // the atom records it reads

  constexpr const char* name() const { return programName(program); }
  // The distance counts, then the orientation counts (nullptr: none).
  constexpr std::array<const char*, 2> tables() const { return programTables(program); }
  constexpr bool hasOrientation() const { return qv::hasOrientation(program); }
  constexpr double orientationWeight() const { return qv::orientationWeight(program); }

  // The value the program prints. The sum is written once here so that every
  // caller adds the same two terms in the same order: the scorers, the batch
  // scorer and the residue profiles all agree to the last digit.
  constexpr double total(double distance, double orientation) const {
    return hasOrientation() ? distance + orientationWeight() * orientation : distance;
  }
};

inline constexpr std::array<ProgramDescription, 2> kPrograms = {{
    {Program::calQV, RecordFilter::AtomOrHetatm},
    {Program::calQVSCB4, RecordFilter::AtomOnly},
}};

// The description of calQV or calQVSCB4; `both` has none.
constexpr const ProgramDescription& describe(Program program) {
  if (program == Program::both) throw Error("both programs have no one description");
  return kPrograms[program == Program::calQV ? 0 : 1];
}

}  // namespace qv
