// Which program runs: calQV, calQVSCB4 or both, the one word for it at every
// level above the scoring core.
#pragma once

#include <optional>
#include <string_view>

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

// Whether `programs` runs calQV, or calQVSCB4.
inline bool runsCalQV(Program programs) { return programs != Program::calQVSCB4; }
inline bool runsCalQVSCB4(Program programs) { return programs != Program::calQV; }

}  // namespace qv
