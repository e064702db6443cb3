// Where a sum's terms go besides its total: to groups of atoms (residues, for
// a profile), added as the sum adds them, so one walk over the pairs gives
// both the total, exact, and its shares.
#pragma once

#include <cstdint>

namespace qv {

struct EnergyShares {
  const std::uint32_t* groupOf;  // the group of each atom of the scored list
  double* shares;                // one entry per group, added to
};

}  // namespace qv
