#include "api/public_results.hpp"

namespace qv {

ProgramScore withZ(ProgramScore score, const std::optional<Natives>& natives) {
  if (score.ok && natives) score.z = natives->z(score.Nres, score.total);
  return score;
}

std::vector<Score> publicScores(const Tables::State& state, const std::string& path,
                                const std::vector<ModelScores>& rows) {
  std::vector<Score> scores;
  scores.reserve(rows.size());
  for (const ModelScores& row : rows) {
    Score& score = scores.emplace_back();
    score.path = path;
    score.model = row.model;
    if (row.calQV) score.calQV = withZ(*row.calQV, state.calQVNatives);
    if (row.calQVSCB4) score.calQVSCB4 = withZ(*row.calQVSCB4, state.calQVSCB4Natives);
    score.ok = row.ok();
    score.error = row.error();
  }
  return scores;
}

ScoreOptions scoringOptions(const Options& options) {
  ScoreOptions internal;
  static_cast<Options&>(internal) = options;
  return internal;
}

}  // namespace qv
