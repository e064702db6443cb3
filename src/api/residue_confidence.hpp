// The confidence of each residue of a profile, read from the model's
// B-factors as a score reads the model's mean confidence.
#pragma once

#include <cstddef>

#include "qv/qv.hpp"
#include "structure/structure_file.hpp"

namespace qv {

// Sets each residue's confidence from the B-factors of model `model` (from
// 1) of `file`, its ATOM records read as Score::confidence reads them (the
// same scale for the whole model), matched to the profile's rows by chain,
// number and insertion code in file order; or sets profile.confidenceNote
// when the B-factors are no confidence.
void addResidueConfidence(Profile& profile, const StructureFile& file, std::size_t model);

}  // namespace qv
