/*
 * Picks one program's norms from the file and releases a copy only if the digests agree with the
 * loaded tables.
 */
#include "natives/usable_residue_norms.hpp"

#include "natives/companion_tsv.hpp"

namespace qv {

std::optional<ResidueNorms> usableResidueNorms(const std::optional<ResidueNormsFile>& file,
                                               const TableSet& tables, Program program, std::string* why) {
  std::string reason;
  std::optional<ResidueNorms> usable;
  // The null pointer occurs only without a file, which the first branch below catches before
  // `*norms` is read.
  const std::optional<ResidueNorms>* norms = !file                           ? nullptr
                                             : program == Program::calQVSCB4 ? &file->calQVSCB4
                                                                             : &file->calQV;
  if (!file)
    reason = "is not there";
  else if (!*norms)
    reason = "holds no norms of it";
  else if (const std::string differing = differingTables(file->tables, tables, program); !differing.empty())
    reason = "was made with other count tables (" + differing + " differs)";
  else
    usable = *norms;
  // Written on success too, which clears an older reason from the caller's string.
  if (why != nullptr) *why = reason;
  return usable;
}

}  // namespace qv
