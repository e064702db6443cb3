// Which residue norms of a residues.tsv hold for the tables in use: only
// those made with the very tables each program scores with.
#pragma once

#include <optional>
#include <string>

#include "natives/residue_norms.hpp"
#include "natives/residue_norms_file.hpp"
#include "qv/program.hpp"
#include "scoring/table_set.hpp"

namespace qv {

// The norms of `program` (calQV or calQVSCB4) when they were made with the
// very tables of `tables` that program uses; nullopt otherwise, with `why`
// (when given) saying of the file why not ("is not there", "was made with
// other count tables (qv.dat differs)"); empty when they are usable.
std::optional<ResidueNorms> usableResidueNorms(const std::optional<ResidueNormsFile>& file,
                                               const TableSet& tables, Program program,
                                               std::string* why = nullptr);

}  // namespace qv
