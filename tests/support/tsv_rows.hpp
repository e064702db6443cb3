// Tab-separated output with a header, read as its consumers read it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qv::testing {

using TsvRows = std::vector<std::map<std::string, std::string>>;

// Rows of a TSV with a header, each a map from column to field; a row with
// another number of fields than the header fails the calling test. Lines
// before the header that start with '#' are comments.
TsvRows parseTsv(const std::string& text);

}  // namespace qv::testing
