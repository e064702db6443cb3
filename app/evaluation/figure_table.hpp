// qv eval's figures as a table, as it prints them on standard output.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "evaluation/decoy_evaluation.hpp"
#include "qv/qv.hpp"

namespace qv {

// A comment line naming the tables that made the figures (folder, how it was
// found, fingerprint), the header, then per program a row per target and
// one for all of them. A figure that could not be computed is an empty
// field, never "nan".
std::string figureTable(const Tables& tables, const std::string& labelColumn,
                        const std::vector<std::pair<std::string, const Evaluation*>>& programs);

}  // namespace qv
