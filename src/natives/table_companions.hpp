// What a table folder's companion files (natives.tsv, residues.tsv) give
// each program loaded: the natives its totals get z against and the norms
// its residues do, each only when made with the very tables loaded, and in
// one line each, why a program gets none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "natives/native_set.hpp"
#include "natives/residue_norms.hpp"
#include "qv/program.hpp"
#include "scoring/table_set.hpp"

namespace qv {

struct TableCompanions {
  std::optional<NativeSet> nativeSet;  // as read; nullopt without natives.tsv
  NativeSizeModels models;             // those that may give z (usableSizeModels)
  // Residue norms of these very tables, for a program that has natives too
  // (a residue's z is taken against the natives' size model).
  std::optional<ResidueNorms> calQVResidues, calQVSCB4Residues;
  std::string nativesNote;   // why a program has no z; empty when every one has
  std::string residuesNote;  // why a program with z has no residue z; empty when every one has
};

// Reads `folder`'s natives.tsv and residues.tsv for `programs`. Throws
// TableError when either is there but cannot be read or is malformed.
TableCompanions loadTableCompanions(const std::filesystem::path& folder, const TableSet& tables,
                                    Program programs);

}  // namespace qv
