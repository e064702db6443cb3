// What each of the two programs is: its name, its count tables, the records
// it reads and how its total is made. Everything that chooses a program reads
// it from here, so that the programs are written down once.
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
  const char* name;                   // as users see it
  std::array<const char*, 2> tables;  // the distance counts, then the orientation counts (nullptr: none)
  RecordFilter records;               // the atom records it reads
  double orientationWeight;           // of the orientation energy in the total

  constexpr bool hasOrientation() const { return tables[1] != nullptr; }

  // The value the program prints. The sum is written once here so that every
  // caller adds the same two terms in the same order: the scorers, the batch
  // scorer and the residue profiles all agree to the last digit.
  constexpr double total(double distance, double orientation) const {
    return hasOrientation() ? distance + orientationWeight * orientation : distance;
  }
};

// The names, tables and weights users see are those of qv/program.hpp; the
// records read are the scoring core's own.
inline constexpr std::array<ProgramDescription, 2> kPrograms = {{
    {Program::calQV, programName(Program::calQV), programTables(Program::calQV), RecordFilter::AtomOrHetatm,
     orientationWeight(Program::calQV)},
    {Program::calQVSCB4, programName(Program::calQVSCB4), programTables(Program::calQVSCB4),
     RecordFilter::AtomOnly, orientationWeight(Program::calQVSCB4)},
}};

// The description of calQV or calQVSCB4; `both` has none.
constexpr const ProgramDescription& describe(Program program) {
  if (program == Program::both) throw Error("both programs have no one description");
  return kPrograms[program == Program::calQV ? 0 : 1];
}

}  // namespace qv
