// The common form of the files qv train writes beside a table set
// (natives.tsv, natives_fit.tsv, residues.tsv): tab-separated lines, comment
// lines naming the count tables they were made with ("# <sha256>  <name>",
// as sha256sum lists files), numbers with 17 significant digits so that
// they read back to the last bit. Their readers share this, so that each
// file is read by the same rules: a UTF-8 byte order mark and CRLF line ends
// are taken as an editor writes them, and every refusal names the file and
// the line.
#pragma once

#include <charconv>
#include <cstddef>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "qv/error.hpp"
#include "qv/program.hpp"
#include "scoring/table_set.hpp"

namespace qv {

// The lines of a companion file in turn, each without the carriage return
// of a CRLF line end, the first without a UTF-8 byte order mark.
class CompanionLines {
 public:
  CompanionLines(std::istream& in, std::string shownAs);
  // The next line; false at the end.
  bool next();
  const std::string& line() const { return line_; }
  std::size_t number() const { return number_; }
  const std::string& shownAs() const { return shownAs_; }
  // "<file> line <n>: <why>", to throw.
  TableError error(const std::string& why) const;

 private:
  std::istream& in_;
  std::string shownAs_;
  std::string line_;
  std::size_t number_ = 0;
};

// The fields between tabs: n tabs make n + 1 fields, empty ones kept.
std::vector<std::string> splitTabs(std::string_view line);

// A field of a row restored: \\, \t, \n, \r and \0 as the tool escapes them in
// every row it writes (tsvField of writing/text_escapes.hpp).
std::string tsvUnescape(std::string_view field);

// The whole of `text` as a number of that type; false for anything else
// (empty, a sign where none may be, trailing characters, out of range).
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A number as these files keep it: 17 significant digits, read back the same.
std::string exactNumber(double value);

// The table a line "# <64 hex digits>  <name>" names; nullopt for any other line.
std::optional<TableDigest> tableDigestLine(std::string_view line);
// Those lines for `tables`, each ending in a newline.
std::string tableDigestLines(const std::vector<TableDigest>& tables);
// Adds the table of a digest line to `tables`; throws at `lines` when the
// file has named that table already (which of two digests would hold?).
void addTableDigest(std::vector<TableDigest>& tables, TableDigest table, const CompanionLines& lines);

// The tables of `program` whose digest in `recorded` is missing or not that
// of the table in `used`, joined by ", "; empty when every one matches.
std::string differingTables(const std::vector<TableDigest>& recorded, const TableSet& used, Program program);

// The text of the companion file `path`; nullopt when there is none. Throws
// TableError when it cannot be read, or is not a regular file (a FIFO is
// never opened for reading).
std::optional<std::string> readCompanionFile(const std::filesystem::path& path);

}  // namespace qv
