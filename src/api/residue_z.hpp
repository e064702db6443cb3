// The z of each residue of a profile against the natives' residues.
#pragma once

#include <cstddef>
#include <optional>

#include "natives/residue_norms.hpp"
#include "qv/qv.hpp"

namespace qv {

// Sets each residue's z and localZ (over `window` residues) when the program
// has both its natives and its residue norms; leaves them none otherwise.
void addResidueZ(Profile& profile, const std::optional<Natives>& natives,
                 const std::optional<ResidueNorms>& norms, std::size_t window);

}  // namespace qv
