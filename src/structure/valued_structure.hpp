// A model's records written back with a value per residue in the B-factor
// column (ProfiledModel::structureText), as PDB or mmCIF.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/error.hpp"
#include "qv/profiles.hpp"
#include "qv/results.hpp"
#include "structure/valued_mmcif.hpp"

namespace qv {

// The B-factor of the atoms of a residue that has no energy (water, a
// ligand the program left out): zero, no strain either way.
inline constexpr double kNoEnergyValue = 0;

// One model of the PDB records `records` (as StructureFile::model gives it),
// every atom in its order and place. In PDB each atom's B-factor is set to
// the value of `values` of the row of `rows` the scorer made of its residue
// (a value per row), kNoEnergyValue for a residue with none; mmCIF keeps the
// B-factors as read (a predictor's confidence) and gives each residue's
// value and local_z in ModelCIF quality tables, with `metrics`. Two copies of a chain, or the pieces of a residue split
// by another, each get their own row's value. `chainNames`, when given, holds
// the whole chain ID of each atom record (StructureFile::chainNames), which
// mmCIF is written with. `name` names the structure in messages. Throws
// InputError for records gemmi cannot read, OutputError for those it cannot write.
std::string energyStructureText(std::string_view records, const std::vector<ResidueScore>& rows,
                                const std::vector<double>& values, StructureFormat format,
                                const std::string& name,
                                const std::vector<std::string>* chainNames = nullptr,
                                const QualityMetrics& metrics = {});

}  // namespace qv
