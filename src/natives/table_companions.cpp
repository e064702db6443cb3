/*
 * Loads both companion files of a table folder and keeps, for each requested program, what matches
 * the loaded tables. The size models are settled first, because a program's residue norms are
 * considered only once it has a model. Reasons for missing norms are gathered as notes and joined
 * into one line.
 */
#include "natives/table_companions.hpp"

#include <utility>
#include <vector>

#include "natives/residue_norms_file.hpp"
#include "natives/usable_residue_norms.hpp"

namespace qv {

TableCompanions loadTableCompanions(const std::filesystem::path& folder, const TableSet& tables,
                                    Program programs) {
  TableCompanions companions;
  companions.nativeSet = loadNativeSet(folder);
  companions.models =
      usableSizeModels(companions.nativeSet, folder, tables, programs, companions.nativesNote);
  const std::optional<ResidueNormsFile> residues = loadResidueNorms(folder);
  const std::string shownAs = (folder / kResiduesFile).string();
  std::vector<std::string> notes;
  const auto consider = [&](Program program, const std::optional<SizeModel>& model) {
    std::optional<ResidueNorms> usable;
    // Without natives the natives' note says why there is no z at all.
    if (!model) return usable;
    std::string why;
    // `why` comes back as a phrase about the file, so the note puts the program and the path in
    // front of it.
    usable = usableResidueNorms(residues, tables, program, &why);
    if (!usable) notes.push_back(std::string(programName(program)) + ": " + shownAs + " " + why);
    return usable;
  };
  if (runsCalQV(programs)) companions.calQVResidues = consider(Program::calQV, companions.models.calQV);
  if (runsCalQVSCB4(programs))
    companions.calQVSCB4Residues = consider(Program::calQVSCB4, companions.models.calQVSCB4);
  // Both programs missing for the same reason say it once.
  if (notes.size() == 2 && !residues) notes = {"no " + shownAs};
  // Two notes are joined as "first; second"; with none the residues' note stays empty.
  for (const std::string& line : notes)
    companions.residuesNote += (companions.residuesNote.empty() ? "" : "; ") + line;
  return companions;
}

}  // namespace qv
