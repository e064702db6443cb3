#include "evaluation/labelled_scores.hpp"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace qv {

std::string modelPath(const std::string& folder, const std::string& model) {
  const std::filesystem::path path = std::filesystem::path(folder) / model;
  std::error_code error;
  if (!std::filesystem::exists(path, error) && std::filesystem::exists(path.string() + ".gz", error))
    return path.string() + ".gz";
  return path.string();
}

LabelledEnergies scoreLabelledModels(
    const Tables& tables, const std::vector<std::string>& paths, std::size_t threads, const Options& options,
    const std::function<void(std::size_t index, const std::string& why)>& failure) {
  LabelledEnergies energies;
  energies.calQV.assign(paths.size(), NAN);
  energies.calQVSCB4.assign(paths.size(), NAN);
  tables.scoreEach(
      paths,
      [&](std::size_t index, std::vector<Score>& scores) {
        const Score& score = scores.at(0);
        if (score.calQV && score.calQV->ok) energies.calQV[index] = score.calQV->total;
        if (score.calQVSCB4 && score.calQVSCB4->ok) energies.calQVSCB4[index] = score.calQVSCB4->total;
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
