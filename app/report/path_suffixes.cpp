/*
 * Picks compression and format from the path's ending alone, without opening the file; the format
 * choice reuses the gzip test.
 */
#include "report/path_suffixes.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace qv::tool {

namespace {

// `tail` must be lower case, as only `text` is lowered; the length check keeps the start iterator
// inside `text`.
bool endsWithNoCase(const std::string& text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(b)) == a; });
}

}  // namespace

bool gzipNamed(const std::string& path) { return endsWithNoCase(path, ".gz"); }

StructureFormat structureFormatFor(const std::string& path) {
  // Only one .gz is dropped: a.CIF.gz gives mmCIF, a.cif.gz.gz gives PDB.
  const std::string name = gzipNamed(path) ? path.substr(0, path.size() - 3) : path;
  return endsWithNoCase(name, ".cif") || endsWithNoCase(name, ".mmcif") ? StructureFormat::mmcif
                                                                        : StructureFormat::pdb;
}

}  // namespace qv::tool
