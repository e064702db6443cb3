/*
 * Reads residues.tsv in one forward pass, then checks it as a whole. Lines starting with '#' above
 * the header give table digests and strain thresholds; the header switches to rows, and each row
 * adds one residue to its program's norms. Thresholds wait in a local list until the last row is
 * read, because a program's norms come into being only with its first row. Malformed content ends
 * in an exception, while an absent file gives nullopt.
 */
#include "natives/residue_norms_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

#include "natives/companion_tsv.hpp"
#include "qv/error.hpp"
#include "structure/program_description.hpp"

namespace qv {

namespace {

// "# strained <program> window <w> local_z <value>"; false for another comment.
bool strainLine(const std::string& line, std::string& program, std::string& window, std::string& value) {
  std::istringstream in(line);
  std::string hash, strained, windowWord, localZ, rest;
  if (!(in >> hash >> strained) || hash != "#" || strained != "strained") return false;
  in >> program >> windowWord >> window >> localZ >> value;
  // A line that begins as a strain line but is broken, or has a word too many, still returns true.
  // The emptied `program` marks it for the caller to reject; returning false would let it pass as
  // an ordinary comment.
  if (windowWord != "window" || localZ != "local_z" || value.empty() || (in >> rest)) program.clear();
  return true;
}

// The norms of the program named `name` (calQV or calQVSCB4), or nullptr.
std::optional<ResidueNorms>* normsNamed(ResidueNormsFile& file, const std::string& name) {
  // A pointer that is not null says only that the name is one program's; the optional it points to
  // stays empty until that program has a row.
  const std::optional<Program> program = programNamed(name);
  if (!program || *program == Program::both) return nullptr;
  return *program == Program::calQVSCB4 ? &file.calQVSCB4 : &file.calQV;
}

// A residue row's numbers as it must hold them to give a z that means
// anything; empty when it does, else why not.
std::string badNumbers(ResidueNorm& norm, const std::vector<std::string>& row) {
  // Fills `norm` while checking it, so its numbers are complete only when the result is empty.
  // Reading up to row[4] relies on the caller having counted five fields.
  if (!parseNumber(row[2], norm.count)) return "not a count: '" + row[2] + "'";
  if (!parseNumber(row[3], norm.mean) || !std::isfinite(norm.mean)) return "not a mean: '" + row[3] + "'";
  if (std::fabs(norm.mean) > kLargestResidueMean)
    return "a mean of " + row[3] + " kcal/mol, beyond what any count tables give a residue";
  // The finite test has to come before the comparison with the least spread: a NaN compares false
  // with everything and would pass it.
  if (!parseNumber(row[4], norm.spread) || !std::isfinite(norm.spread))
    return "not a spread: '" + row[4] + "'";
  if (norm.spread < kMinResidueSpread) {
    char least[32];
    std::snprintf(least, sizeof least, "%g", kMinResidueSpread);
    return "a spread of " + row[4] + ", below the least qv train writes (" + least + ")";
  }
  return {};
}

}  // namespace

ResidueNormsFile readResidueNorms(std::istream& in, const std::string& shownAs) {
  ResidueNormsFile file;
  CompanionLines lines(in, shownAs);
  // Bound once to the reader's current line, so each lines.next() changes what `line` reads.
  const std::string& line = lines.line();
  bool header = false;
  struct Strain {
    std::string program;
    StrainThreshold threshold;
  };
  std::vector<Strain> strained;
  // The line each (program, window) and (program, residue) came from: a
  // second one would be silently shadowed by the first.
  std::map<std::pair<std::string, std::size_t>, std::size_t> strainLineOf;
  std::map<std::pair<std::string, std::string>, std::size_t> rowLineOf;
  const auto again = [&](const std::string& what, std::size_t first) {
    return lines.error(what + " a second time (first on line " + std::to_string(first) + ")");
  };
  while (lines.next()) {
    if (line.empty()) continue;
    if (!header) {
      // Only above the header does '#' start a comment; below it such a line is taken as a row and
      // fails the row checks.
      if (line[0] == '#') {
        if (std::optional<TableDigest> table = tableDigestLine(line))
          addTableDigest(file.tables, std::move(*table), lines);
        std::string program, window, value;
        if (strainLine(line, program, window, value)) {
          StrainThreshold t;
          if (normsNamed(file, program) == nullptr)
            throw lines.error("not '# strained <program> window <odd number> local_z <number>'");
          // Zero counts as even here, so a window of 0 is refused too.
          if (!parseNumber(window, t.window) || t.window % 2 == 0)
            throw lines.error("not an odd window: '" + window + "'");
          if (!parseNumber(value, t.localZ) || !std::isfinite(t.localZ))
            throw lines.error("not a local_z: '" + value + "'");
          // No residue's z under norms this file may hold comes near it.
          if (std::fabs(t.localZ) > kLargestResidueMean / kMinResidueSpread)
            throw lines.error("a local_z of " + value + ", beyond what any norms give");
          // emplace leaves an existing entry alone, so on a repeat `at` still holds the line
          // number of the first occurrence, which the message quotes.
          if (const auto [at, added] = strainLineOf.emplace(std::pair{program, t.window}, lines.number());
              !added)
            throw again("the strain threshold of " + program + " window " + window, at->second);
          strained.push_back({program, t});
        }
        continue;
      }
      if (line != kResiduesHeader) throw lines.error(std::string("not the header '") + kResiduesHeader + "'");
      header = true;
      continue;
    }
    const std::vector<std::string> row = splitTabs(line);
    if (row.size() != 5) throw lines.error("5 fields expected, " + std::to_string(row.size()) + " found");
    std::optional<ResidueNorms>* norms = normsNamed(file, row[0]);
    if (norms == nullptr) throw lines.error("not a program: '" + row[0] + "'");
    ResidueNorm norm;
    norm.name = row[1];
    if (norm.name.empty()) throw lines.error("no residue name");
    if (const std::string why = badNumbers(norm, row); !why.empty()) throw lines.error(why);
    if (const auto [at, added] = rowLineOf.emplace(std::pair{row[0], row[1]}, lines.number()); !added)
      throw again("the row of " + row[0] + " " + row[1], at->second);
    // Norms are created by a program's first valid row, so an optional that holds a value has at
    // least one residue. Both checks after the loop build on this.
    if (!*norms) norms->emplace();
    (*norms)->types.push_back(std::move(norm));
  }
  // Reached with empty input or with nothing but comments and blank lines, so there is no line to
  // name.
  if (!header) throw TableError(shownAs + ": no header line '" + kResiduesHeader + "'");
  for (const auto& [program, t] : strained) {
    // The dereference holds because each name in `strained` already got a pointer from normsNamed
    // when its line was read.
    std::optional<ResidueNorms>& norms = *normsNamed(file, program);
    if (!norms) throw TableError(shownAs + ": a strain threshold of " + program + ", which has no rows");
    norms->strained.push_back(t);
  }
  // A program without rows is passed over, so a file may serve just one program, or hold a header
  // and no rows.
  for (const std::optional<ResidueNorms>* norms : {&file.calQV, &file.calQVSCB4})
    if (*norms && std::none_of((*norms)->types.begin(), (*norms)->types.end(),
                               [](const ResidueNorm& n) { return n.name == kAnyResidue; }))
      throw TableError(shownAs + ": a program without the row of residue '" + kAnyResidue + "'");
  return file;
}

std::optional<ResidueNormsFile> loadResidueNorms(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kResiduesFile;
  const std::optional<std::string> text = readCompanionFile(path);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  return readResidueNorms(in, path.string());
}

}  // namespace qv
