/*
 * Splits tab-separated text into one map per data line, keyed by the names in the first line that
 * is not a leading comment. Once that header is set, a line starting with '#' is data like any
 * other.
 */
#include "support/tsv_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qv::testing {

TsvRows parseTsv(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> header;
  TsvRows rows;
  for (std::string line; std::getline(lines, line);) {
    // Comment lines before the header, as a reader told that '#' starts one skips them.
    if (header.empty() && !line.empty() && line[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    // The rest after the last tab is a field even when empty, so "a" followed by a tab gives two
    // fields.
    fields.push_back(line.substr(start));
    if (header.empty()) {
      header = fields;
      continue;
    }
    EXPECT_EQ(fields.size(), header.size()) << line;
    auto& row = rows.emplace_back();
    // EXPECT_EQ does not stop the function, so the loop is bounded by the shorter of the two
    // lists.
    for (std::size_t i = 0; i < std::min(fields.size(), header.size()); ++i) row[header[i]] = fields[i];
  }
  return rows;
}

}  // namespace qv::testing
