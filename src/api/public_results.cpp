#include "api/public_results.hpp"

namespace qv {

ProgramScore publicScore(const ProgramResult& result, const std::optional<Natives>& natives) {
  ProgramScore score;
  score.ok = result.scored;
  score.error = result.error;
  score.Nres = result.Nres;
  score.atoms = result.atoms;
  score.distance = result.distance;
  score.orientation = result.orientation;
  score.total = result.total;
  if (result.scored && natives) score.z = natives->z(result.Nres, result.total);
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
    if (row.calQV) score.calQV = publicScore(*row.calQV, state.calQVNatives);
    if (row.calQVSCB4) score.calQVSCB4 = publicScore(*row.calQVSCB4, state.calQVSCB4Natives);
    score.ok = row.ok();
    score.error = row.error();
  }
  return scores;
}

ResidueScore publicResidue(const ResidueEnergy& residue) {
  ResidueScore score;
  score.chain = residue.chain;
  score.chainRun = residue.chainRun;
  score.icode = residue.icode;
  score.name = residue.name;
  score.residue = residue.number;
  score.distance = residue.distance;
  score.orientation = residue.orientation;
  score.total = residue.total;
  return score;
}

ScoreOptions scoringOptions(const Options& options) {
  ScoreOptions internal;
  internal.programs = options.program;
  internal.allModels = options.allModels;
  internal.maxBytes = options.maxBytes;
  return internal;
}

}  // namespace qv
