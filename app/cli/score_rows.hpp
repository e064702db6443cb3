// The rows of qv score as text: tab-separated values with a header, or JSON
// Lines; energies with the six decimals the scorers print.
#pragma once

#include <string>

#include "qv/qv.hpp"

namespace qv::tool {

// The header line of the TSV for `programs`: each program's columns, then
// its z-score against natives (calQV_z, calQVSCB4_z), then status and error.
// With `confidence`, the columns of the model's confidence too (zconf of
// each program, confidence, confidence_note).
std::string tsvHeader(Program programs, bool confidence = false);
// A program's z is empty (null in JSON) when the tables have no natives for
// it or it did not score the structure.
std::string tsvRow(const Score& score, Program programs, bool confidence = false);
std::string jsonRow(const Score& score, Program programs, bool confidence = false);

}  // namespace qv::tool
