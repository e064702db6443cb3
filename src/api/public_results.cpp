/*
 * Turns the scoring core's rows into public ones by filling in the path, z and zconf, and converts
 * options the other way. The z step has to come before zconf, which is derived from it.
 */
#include "api/public_results.hpp"

namespace qv {

ProgramScore withZ(ProgramScore score, const std::optional<Natives>& natives) {
  // A failed score, or tables without natives, leaves z as it came.
  if (score.ok && natives) score.z = natives->z(score.Nres, score.total);
  return score;
}

std::vector<Score> publicScores(const Tables::State& state, const std::string& path,
                                std::vector<Score> rows) {
  for (Score& row : rows) {
    row.path = path;
    // Moving out of the optional leaves it engaged, so the result can be assigned straight back.
    if (row.calQV) row.calQV = withZ(std::move(*row.calQV), state.calQVNatives);
    if (row.calQVSCB4) row.calQVSCB4 = withZ(std::move(*row.calQVSCB4), state.calQVSCB4Natives);
    // Confidence was asked for when the row says what it made of it.
    if (row.confidence || !row.confidenceNote.empty())
      for (std::optional<ProgramScore>* result : {&row.calQV, &row.calQVSCB4})
        if (*result && (*result)->z)
          (*result)->zconf = row.confidence
                                 ? *(*result)->z - (*row.confidence - kConfidenceAt) / kConfidencePerZ
                                 : (*result)->z;
  }
  return rows;
}

ScoreOptions scoringOptions(const Options& options) {
  ScoreOptions internal;
  // Assigns just the Options base; whatever ScoreOptions adds keeps its default.
  static_cast<Options&>(internal) = options;
  return internal;
}

}  // namespace qv
