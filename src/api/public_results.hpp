// The scoring library's results as the public API gives them, and the API's
// options as the scoring library takes them: each pair translated here, and
// nowhere else, field by field.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "api/tables_state.hpp"
#include "qv/qv.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/residue_profile.hpp"

namespace qv {

// A program's result, with its z against `natives` when it scored: the
// scoring core fills the rest.
ProgramScore withZ(ProgramScore score, const std::optional<Natives>& natives);

// A file's rows as the scoring core made them, with the path as given and
// each program's z from the natives of the tables.
std::vector<Score> publicScores(const Tables::State& state, const std::string& path, std::vector<Score> rows);

// The scoring options of a request, which programs may run not checked here.
ScoreOptions scoringOptions(const Options& options);

}  // namespace qv
