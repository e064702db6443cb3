// Numbers as the tools write them: energies with the six decimals the
// scorers print, z-scores with three, factors as people write them.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

inline std::string energyText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

inline std::string zText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A factor as people write it: "0.25", "2".
inline std::string factorText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace qv
