#include "scoring/file_scores.hpp"

#include <tuple>

#include "structure/structure_file.hpp"
#include "structure/structure_text.hpp"

namespace qv {

bool ModelScores::ok() const {
  return fileError.empty() && (!basic || basic->scored) && (!extended || extended->scored);
}

std::string ModelScores::error() const {
  if (!fileError.empty()) return fileError;
  std::string text;
  const auto add = [&text](const char* program, const std::optional<ProgramResult>& result) {
    if (!result || result->scored) return;
    if (!text.empty()) text += "; ";
    text += std::string(program) + ": " + result->error;
  };
  add("calQV", basic);
  add("calQVSCB4", extended);
  return text;
}

std::vector<ModelScores> scoreStructureFile(const std::string& path, StructureScorer& scorer,
                                            const ScoreOptions& options) {
  StructureFile file;
  try {
    file = loadStructureFile(path, options.allModels);
  } catch (const StructureFileError& error) {
    ModelScores failed;
    failed.fileError = error.what();
    return {failed};
  }
  std::vector<ModelScores> rows;
  for (std::int32_t model = 1; model <= file.models; ++model) {
    ModelScores& row = rows.emplace_back();
    row.model = model;
    std::int32_t basicNres = 0, extendedNres = 0;
    AtomList basicAtoms, extendedAtoms;
    if (options.basic)
      basicAtoms = readAtomsFromText(file.text, RecordFilter::AtomOrHetatm, basicNres, model);
    if (options.extended)
      extendedAtoms = readAtomsFromText(file.text, RecordFilter::AtomOnly, extendedNres, model);
    if (options.basic && options.extended)
      std::tie(row.basic, row.extended) =
          scorer.scoreBothAtoms(basicAtoms, basicNres, extendedAtoms, extendedNres);
    else if (options.basic)
      row.basic = scorer.scoreBasicAtoms(basicAtoms, basicNres);
    else if (options.extended)
      row.extended = scorer.scoreExtendedAtoms(extendedAtoms, extendedNres);
  }
  return rows;
}

}  // namespace qv
