// Which program runs: calQV, calQVSCB4 or both, the one word for it at every
// level above the scoring core.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

enum class Program { calQV, calQVSCB4, both };

// "calQV", "calQVSCB4" or "both", as the qv tool and the Python module spell
// them; programNamed is the inverse, nullopt for any other name.
constexpr const char* programName(Program program) {
  return program == Program::calQV ? "calQV" : program == Program::calQVSCB4 ? "calQVSCB4" : "both";
}
inline std::optional<Program> programNamed(std::string_view name) {
  for (const Program program : {Program::calQV, Program::calQVSCB4, Program::both})
    if (name == programName(program)) return program;
  return std::nullopt;
}

// The count tables calQV or calQVSCB4 reads, from the folder it runs in:
// the distance counts, then the orientation counts (nullptr: none).
constexpr std::array<const char*, 2> programTables(Program program) {
  return program == Program::calQVSCB4 ? std::array<const char*, 2>{"qv.dat", "scb.dat"}
                                       : std::array<const char*, 2>{"data.dat", nullptr};
}

// Whether the program has an orientation energy, and its weight in the
// total: calQVSCB4's total is distance + 0.1 x orientation, calQV's the
// distance alone.
constexpr bool hasOrientation(Program program) { return programTables(program)[1] != nullptr; }
constexpr double orientationWeight(Program program) { return hasOrientation(program) ? 0.1 : 0.0; }

// Whether `programs` (calQV, calQVSCB4 or both) runs `program`.
constexpr bool runsProgram(Program programs, Program program) {
  return programs == Program::both || programs == program;
}

// The count tables `programs` reads, in the order they are read: calQV's,
// then calQVSCB4's.
inline std::vector<std::string> tableNames(Program programs) {
  std::vector<std::string> names;
  for (const Program program : {Program::calQV, Program::calQVSCB4})
    if (runsProgram(programs, program))
      for (const char* table : programTables(program))
        if (table != nullptr) names.emplace_back(table);
  return names;
}

// Whether `programs` runs calQV, or calQVSCB4.
inline bool runsCalQV(Program programs) { return programs != Program::calQVSCB4; }
inline bool runsCalQVSCB4(Program programs) { return programs != Program::calQV; }

}  // namespace qv
