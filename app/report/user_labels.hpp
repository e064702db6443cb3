// Columns of the user's own that qv report adds to its ranking (a
// benchmark's TM-score, say), read from a tab-separated file with a header
// and a `model` column, as qv eval's label files have.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace qv::tool {

struct UserLabels {
  std::vector<std::string> columns;            // the header's names, but `model`
  std::vector<std::vector<std::string>> rows;  // per path, a value per column; empty: none
  std::vector<std::string> unmatched;          // models of the file that name no path
};

// A line's model names the path it equals, or the path it ends at a '/'
// (AlphaFold2/T1104.pdb.gz names models/AlphaFold2/T1104.pdb.gz), so that a
// benchmark's list matches models wherever they lie. Throws InputError
// naming the line of one with too many fields, naming a path another line
// named, or naming more than one path.
UserLabels readUserLabels(std::istream& in, const std::vector<std::string>& paths);

}  // namespace qv::tool
