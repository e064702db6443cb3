// The rows of qv score as text: tab-separated values with a header, or JSON
// Lines; energies with the six decimals the scorers print.
#pragma once

#include <string>

#include "scoring/file_scores.hpp"
#include "tool/size_model.hpp"

namespace qv::tool {

// An energy with the six decimals the scorers print.
std::string energyText(double value);

// A z-score with three decimals.
std::string zText(double value);

// The header line of the TSV for the programs asked for: each program's
// columns, then its z-score against natives (calQV_z, calQVSCB4_z), then
// status and error.
std::string tsvHeader(const ScoreOptions& options);
// A program's z is empty (null in JSON) when it has no model in `natives`
// or did not score the structure.
std::string tsvRow(const std::string& path, const ModelScores& row, const ScoreOptions& options,
                   const NativeSizeModels& natives = {});
std::string jsonRow(const std::string& path, const ModelScores& row, const ScoreOptions& options,
                    const NativeSizeModels& natives = {});

}  // namespace qv::tool
