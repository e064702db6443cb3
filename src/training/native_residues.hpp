// The natives' energies residue by residue, scored with the tables their
// whole energies were scored with (out of sample: each fold's), and the
// residue norms fitted to them (residues.tsv).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "natives/native_set.hpp"
#include "natives/residue_norm_fit.hpp"
#include "natives/residue_norms_file.hpp"
#include "scoring/table_set.hpp"

namespace qv {

// One native file's residues as each program scored them; none for a
// program that failed on it (or a file that cannot be read).
struct NativeResidueScores {
  std::optional<NativeResidues> calQV, calQVSCB4;
};

// Scores the residues of the first model of the files `chosen` (indices
// into `paths`, whole entries) with both programs and `tables`, into
// `into[index]`. The result does not depend on the number of threads.
void scoreNativeResidues(const TableSet& tables, const std::vector<std::string>& paths,
                         const std::vector<std::size_t>& chosen, std::size_t threads, std::uint64_t maxBytes,
                         std::vector<NativeResidueScores>& into);

// Each program's norms, fitted against its size model; `tables` those the
// natives were scored with.
ResidueNormsFile fitNativeResidueNorms(const std::vector<NativeResidueScores>& scores,
                                       const NativeSizeModels& models,
                                       const std::vector<TableDigest>& tables);

}  // namespace qv
