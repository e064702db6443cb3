#include "structure/model_records.hpp"

namespace qv {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Columns 79-80 as a formal charge: a digit and its sign, either way round
// ("1+", "+2"), or a digit alone. Anything else there is no charge, and
// gemmi refuses to read it.
bool holdsCharge(std::string_view line) {
  if (line.size() < 79) return false;
  const char first = line[78], second = line.size() > 79 ? line[79] : ' ';
  const auto sign = [](char c) { return c == '+' || c == '-' || c == ' '; };
  return (isDigit(first) && sign(second)) || (sign(first) && isDigit(second));
}

}  // namespace

std::vector<CoordinateRecord> modelRecords(std::string_view records) {
  std::vector<CoordinateRecord> kept;
  std::size_t at = 0;
  for (bool first = true; at < records.size(); first = false) {
    std::size_t end = records.find('\n', at);
    if (end == std::string_view::npos) end = records.size();
    std::string_view line = records.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("ENDMDL")) {
      if (first) continue;
      break;
    }
    const bool atom = line.starts_with("ATOM  ") || line.starts_with("HETATM");
    if (atom || line.starts_with("TER"))
      kept.push_back({line.substr(0, atom && holdsCharge(line) ? 80 : 78), atom});
  }
  return kept;
}

}  // namespace qv
