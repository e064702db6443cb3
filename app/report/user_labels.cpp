/*
 * Reads a tab-separated label table and lines its rows up with a list of paths. The header fixes
 * where the model column stands, then each later line is split, matched against every path and
 * stored at the index of the one it names. A line that matches no path is set aside, while an
 * ambiguous or repeated match stops the reading with an error.
 */
#include "report/user_labels.hpp"

#include <algorithm>
#include <sstream>

#include "qv/error.hpp"

namespace qv::tool {

namespace {

// Splits at tabs and keeps empty fields. getline yields nothing after a final tab, so that last
// empty field is added by hand: "a\tb\t" gives a, b and an empty one.
std::vector<std::string> fieldsOf(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// For a.pdb and x/a.pdb the sizes are 5 and 7: the tail from index 2 matches and index 1 is '/'.
// xa.pdb fails that last test. Equal sizes are settled first, since no character would precede the
// tail.
bool names(const std::string& model, const std::string& path) {
  if (model.empty() || path.size() < model.size()) return false;
  if (path.size() == model.size()) return path == model;
  return path.compare(path.size() - model.size(), model.size(), model) == 0 &&
         path[path.size() - model.size() - 1] == '/';
}

}  // namespace

UserLabels readUserLabels(std::istream& in, const std::vector<std::string>& paths) {
  std::string line;
  if (!std::getline(in, line)) throw InputError("label file is empty");
  // An editor's UTF-8 byte order mark would be read as part of the first column's name.
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  const std::vector<std::string> header = fieldsOf(line);
  const auto model = std::find(header.begin(), header.end(), "model");
  if (model == header.end()) throw InputError("label file has no 'model' column");
  const std::size_t modelAt = static_cast<std::size_t>(model - header.begin());
  UserLabels labels;
  for (std::size_t k = 0; k < header.size(); ++k)
    if (k != modelAt) labels.columns.push_back(header[k]);
  labels.rows.resize(paths.size());
  // The line that named each path; 0 means none yet, as data lines start at 2.
  std::vector<std::size_t> lineOf(paths.size(), 0);
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    std::vector<std::string> fields = fieldsOf(line);
    // Blank lines are skipped but still counted, so line numbers in errors match the file.
    if (fields.empty() || (fields.size() == 1 && fields[0].empty())) continue;
    const std::string where = "label file line " + std::to_string(number) + ": ";
    if (fields.size() > header.size()) throw InputError(where + "more fields than the header names");
    // A short line is padded with empty values, which also makes the model index valid.
    fields.resize(header.size());
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (names(fields[modelAt], paths[i])) found.push_back(i);
    if (found.empty()) {
      labels.unmatched.push_back(fields[modelAt]);
      continue;
    }
    if (found.size() > 1)
      throw InputError(where + "'" + fields[modelAt] + "' names " + std::to_string(found.size()) +
                       " models: " + paths[found[0]] + " and " + paths[found[1]]);
    const std::size_t i = found.front();
    if (lineOf[i] != 0)
      throw InputError(where + paths[i] + " is named on line " + std::to_string(lineOf[i]) + " too");
    lineOf[i] = number;
    // Without its model field the row lines up with labels.columns.
    fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(modelAt));
    labels.rows[i] = std::move(fields);
  }
  return labels;
}

}  // namespace qv::tool
