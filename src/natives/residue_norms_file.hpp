// residues.tsv, the file of residue norms beside the tables, as read: the
// tables its natives were scored with and each program's norms.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "natives/residue_norms.hpp"
#include "scoring/table_set.hpp"

namespace qv {

inline constexpr const char* kResiduesFile = "residues.tsv";
inline constexpr const char* kResiduesHeader = "program\tresidue\tcount\tmean\tspread";

struct ResidueNormsFile {
  std::vector<TableDigest> tables;  // the count tables its natives were scored with
  std::optional<ResidueNorms> calQV, calQVSCB4;
};

// residues.tsv (written by training/companion_writers), in the companion files'
// common form (companion_tsv.hpp). Throws TableError naming `shownAs` and
// the line of anything malformed, repeated (a table, a strain threshold, a
// row of a program and residue) or that no norms can mean: a spread below
// kMinResidueSpread, a mean beyond kLargestResidueMean, a strain threshold
// beyond any z those allow.
ResidueNormsFile readResidueNorms(std::istream& in, const std::string& shownAs);

// `folder`/residues.tsv; nullopt when there is none. Throws TableError when
// it cannot be read.
std::optional<ResidueNormsFile> loadResidueNorms(const std::filesystem::path& folder);

}  // namespace qv
