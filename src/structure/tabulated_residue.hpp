// gemmi's table of residue names, for any name a file may hold.
#pragma once

#include <gemmi/resinfo.hpp>
#include <string>

namespace qv {

// What gemmi's table says of `name`; a name with a byte past ASCII is in no
// table, and is not looked up: gemmi shifts a name's characters as signed
// chars, undefined for such a byte.
inline gemmi::ResidueInfo tabulatedResidue(const std::string& name) {
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x80)
      return gemmi::ResidueInfo{gemmi::ResidueInfo::UNKNOWN, ' ', 0, 0.0f};
  return gemmi::find_tabulated_residue(name);
}

}  // namespace qv
