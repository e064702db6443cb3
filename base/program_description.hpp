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

inline constexpr std::array<ProgramDescription, 2> kPrograms = {{
    {Program::calQV, programName(Program::calQV), {"data.dat", nullptr}, RecordFilter::AtomOrHetatm, 0.0},
    {Program::calQVSCB4, programName(Program::calQVSCB4), {"qv.dat", "scb.dat"}, RecordFilter::AtomOnly, 0.1},
}};

// The description of calQV or calQVSCB4; `both` has none.
constexpr const ProgramDescription& describe(Program program) {
  if (program == Program::both) throw Error("both programs have no one description");
  return kPrograms[program == Program::calQV ? 0 : 1];
}

// Whether `programs` (calQV, calQVSCB4 or both) runs `program`.
constexpr bool runsProgram(Program programs, Program program) {
  return programs == Program::both || programs == program;
}

// The count tables `programs` reads, in the order they are read: calQV's,
// then calQVSCB4's.
inline std::vector<std::string> tableNames(Program programs) {
  std::vector<std::string> names;
  for (const ProgramDescription& p : kPrograms)
    if (runsProgram(programs, p.program))
      for (const char* table : p.tables)
        if (table != nullptr) names.emplace_back(table);
  return names;
}

}  // namespace qv
