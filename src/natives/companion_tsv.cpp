/*
 * Reads and writes the pieces that the companion files share. CompanionLines walks a stream and
 * counts its lines, so that error() can name the one last read. The digest functions turn comment
 * lines into TableDigest entries and back, and differingTables compares such a list with the
 * loaded tables. Rows are split at tabs before their fields are unescaped, so an escaped tab stays
 * inside its field.
 */
#include "natives/companion_tsv.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/regular_file.hpp"

namespace qv {

CompanionLines::CompanionLines(std::istream& in, std::string shownAs)
    : in_(in), shownAs_(std::move(shownAs)) {}

bool CompanionLines::next() {
  if (!std::getline(in_, line_)) return false;
  // Counted before the content is looked at, so blank and comment lines keep their place in the
  // numbering.
  ++number_;
  // An editor's UTF-8 byte order mark would be read as part of the header.
  if (number_ == 1 && line_.compare(0, 3, "\xEF\xBB\xBF") == 0) line_.erase(0, 3);
  // getline has already taken the newline, so the carriage return of a CRLF is now the last
  // character.
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

TableError CompanionLines::error(const std::string& why) const {
  return TableError(shownAs_ + " line " + std::to_string(number_) + ": " + why);
}

std::vector<std::string> splitTabs(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (std::size_t tab; (tab = line.find('\t', begin)) != std::string_view::npos; begin = tab + 1)
    fields.emplace_back(line.substr(begin, tab - begin));
  // Runs even without a tab, so an empty line gives one empty field and a trailing tab gives a
  // last empty one.
  fields.emplace_back(line.substr(begin));
  return fields;
}

std::string tsvUnescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash that ends the field has nothing to escape and is kept.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (field[++i]) {
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape is kept whole, backslash included.
        out += '\\', out += field[i];
    }
  }
  return out;
}

std::string exactNumber(double value) {
  // Ample room: -1.7976931348623157e+308, among the longest results, takes 24 characters.
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::optional<TableDigest> tableDigestLine(std::string_view line) {
  constexpr std::size_t kHex = 64;
  // The name needs at least one character, so 2 + 64 + 2 = 68 characters are too few and 69 are
  // enough. Testing the length first keeps the substr positions in range.
  if (line.size() <= 2 + kHex + 2 || line.substr(0, 2) != "# " || line.substr(2 + kHex, 2) != "  ")
    return std::nullopt;
  const std::string_view hex = line.substr(2, kHex);
  // Capital digits are refused too, since digests are later compared as text.
  if (hex.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  return TableDigest{std::string(line.substr(2 + kHex + 2)), std::string(hex)};
}

std::string tableDigestLines(const std::vector<TableDigest>& tables) {
  std::string text;
  for (const TableDigest& table : tables) text += "# " + table.sha256 + "  " + table.name + '\n';
  return text;
}

void addTableDigest(std::vector<TableDigest>& tables, TableDigest table, const CompanionLines& lines) {
  if (std::any_of(tables.begin(), tables.end(), [&](const TableDigest& t) { return t.name == table.name; }))
    throw lines.error("the table " + table.name + " is named a second time");
  tables.push_back(std::move(table));
}

std::string differingTables(const std::vector<TableDigest>& recorded, const TableSet& used, Program program) {
  std::string differing;
  for (const std::string& name : tableNames(program)) {
    const auto named = [&](const TableDigest& table) { return table.name == name; };
    const auto loaded = std::find_if(used.digests.begin(), used.digests.end(), named);
    const auto listed = std::find_if(recorded.begin(), recorded.end(), named);
    // A table missing from either list counts as differing, so an incomplete record cannot pass as
    // a match.
    if (loaded == used.digests.end() || listed == recorded.end() || loaded->sha256 != listed->sha256)
      differing += (differing.empty() ? "" : ", ") + name;
  }
  return differing;
}

std::optional<std::string> readCompanionFile(const std::filesystem::path& path) {
  std::string text, why;
  bool missing = false;
  if (!readRegularFile(path.string(), text, why, &missing)) {
    if (missing) return std::nullopt;
    throw TableError("Unable to read " + path.string() + " (" + why + ")");
  }
  return text;
}

}  // namespace qv
