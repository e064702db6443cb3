// The messages the programs print, word for word, kept in one place so that
// the library and the tool say exactly what the programs say.
#pragma once

#include <string>

namespace qv::messages {

inline constexpr const char* kNoAtoms = "No atoms read from PDB file";
inline constexpr const char* kNotFinite =
    "QV potential is not a finite number (does the structure count fewer than two residues?)";
inline constexpr const char* kOutOfMemory = "Out of memory";

inline std::string unableToOpen(const std::string& path) { return "Unable to open input file: " + path; }

}  // namespace qv::messages
