/*
 * Finds the files of labelled models and scores them into one energy list per program, indexed
 * like `paths`, in the form evaluate takes.
 */
#include "evaluation/labelled_scores.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace qv {

// The .gz name is used only when the plain file is missing and the compressed one exists. With
// neither, the plain path is returned.
std::string modelPath(const std::string& folder, const std::string& model) {
  const std::filesystem::path path = std::filesystem::path(folder) / model;
  std::error_code error;
  if (!std::filesystem::exists(path, error) && std::filesystem::exists(path.string() + ".gz", error))
    return path.string() + ".gz";
  return path.string();
}

namespace {

// NaN stands for a value that cannot be given: no z, or no residues to divide by.
double valueOf(const ProgramScore& score, RankedBy by) {
  if (by == RankedBy::z) return score.z ? *score.z : NAN;
  if (by == RankedBy::perResidue) return score.Nres > 0 ? score.total / score.Nres : NAN;
  return score.total;
}

}  // namespace

LabelledEnergies scoreLabelledModels(
    const Tables& tables, const std::vector<std::string>& paths, std::size_t threads, const Options& options,
    const std::function<void(std::size_t index, const std::string& why)>& failure, RankedBy by) {
  LabelledEnergies energies;
  // Filled with NaN first, so a program that was not run or failed needs no further handling.
  energies.calQV.assign(paths.size(), NAN);
  energies.calQVSCB4.assign(paths.size(), NAN);
  tables.scoreEach(
      paths,
      [&](std::size_t index, std::vector<Score>& scores) {
        // Only the first model of a file counts.
        const Score& score = scores.at(0);
        if (score.calQV && score.calQV->ok) energies.calQV[index] = valueOf(*score.calQV, by);
        if (score.calQVSCB4 && score.calQVSCB4->ok) energies.calQVSCB4[index] = valueOf(*score.calQVSCB4, by);
        if (!score.ok) {
          ++energies.failed;
          if (failure) failure(index, score.error);
        }
        return true;
      },
      threads, options);
  return energies;
}

}  // namespace qv
