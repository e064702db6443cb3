// The residue norms fitted to the natives' residues, as qv train makes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "natives/residue_norms.hpp"
#include "natives/size_model.hpp"

namespace qv {

// Fewer natives' residues than this give a type no row of its own.
inline constexpr std::size_t kMinResiduesPerType = 50;

// A native's residues as one program scored them.
struct NativeResidues {
  std::int32_t Nres = 0;
  std::vector<std::int32_t> chainRuns;  // of each residue (PDBAtom::chainRun)
  std::vector<std::string> names;
  std::vector<double> energies;
};

// Fits the norms to natives' residues, each native's excess taken against
// `model`: per type the median and scaled MAD, and the strain thresholds of
// every kept window to their local_z under those norms; nullopt without
// residues.
std::optional<ResidueNorms> fitResidueNorms(const std::vector<NativeResidues>& natives,
                                            const SizeModel& model);

}  // namespace qv
