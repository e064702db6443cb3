// The rows of qv score as text: tab-separated values with a header, or JSON
// Lines; energies with the six decimals the scorers print.
#pragma once

#include <string>

#include "scoring/file_scores.hpp"

namespace qv::tool {

// An energy with the six decimals the scorers print.
std::string energyText(double value);

// The header line of the TSV for the programs asked for.
std::string tsvHeader(const ScoreOptions& options);
std::string tsvRow(const std::string& path, const ModelScores& row, const ScoreOptions& options);
std::string jsonRow(const std::string& path, const ModelScores& row, const ScoreOptions& options);

}  // namespace qv::tool
