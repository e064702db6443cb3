#include "natives/residue_norms.hpp"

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

double median(std::vector<double> values) {
  const std::size_t n = values.size();
  std::nth_element(values.begin(), values.begin() + n / 2, values.end());
  const double upper = values[n / 2];
  if (n % 2 == 1) return upper;
  return (*std::max_element(values.begin(), values.begin() + n / 2) + upper) / 2;
}

// Median and 1.4826 x median absolute deviation: a few badly placed residues
// in a native (a loop the crystal hardly fixes) move neither.
ResidueNorm robustNorm(const std::string& name, const std::vector<double>& values) {
  ResidueNorm norm;
  norm.name = name;
  norm.count = values.size();
  norm.mean = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - norm.mean));
  norm.spread = std::max(kMinResidueSpread, 1.4826 * median(deviations));
  return norm;
}

// The value below which `share` of `values` lie (nearest rank).
double percentile(std::vector<double> values, double share) {
  const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(values.size())));
  const std::size_t k = std::clamp<std::size_t>(rank, 1, values.size()) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

// "# strained <program> window <w> local_z <value>"; false for another comment.
bool strainLine(const std::string& line, std::string& program, std::string& window, std::string& value) {
  std::istringstream in(line);
  std::string hash, strained, windowWord, localZ, rest;
  if (!(in >> hash >> strained) || hash != "#" || strained != "strained") return false;
  in >> program >> windowWord >> window >> localZ >> value;
  if (windowWord != "window" || localZ != "local_z" || value.empty() || (in >> rest)) program.clear();
  return true;
}

// The norms of the program named `name` (calQV or calQVSCB4), or nullptr.
std::optional<ResidueNorms>* normsNamed(ResidueNormsFile& file, const std::string& name) {
  const std::optional<Program> program = programNamed(name);
  if (!program || *program == Program::both) return nullptr;
  return *program == Program::calQVSCB4 ? &file.calQVSCB4 : &file.calQV;
}

}  // namespace

std::optional<double> ResidueNorms::strainedAbove(std::size_t window) const {
  const std::size_t odd = centredWindow(window);
  for (const StrainThreshold& t : strained)
    if (t.window == odd) return t.localZ;
  return std::nullopt;
}

const ResidueNorm& ResidueNorms::of(const std::string& name) const {
  const ResidueNorm* any = nullptr;
  for (const ResidueNorm& norm : types) {
    if (norm.name == name) return norm;
    if (norm.name == kAnyResidue) any = &norm;
  }
  if (any == nullptr) throw TableError("residue norms without a row for any residue");
  return *any;
}

double ResidueNorms::z(const std::string& name, double energy, double expectedPerResidue) const {
  const ResidueNorm& norm = of(name);
  return (energy - expectedPerResidue - norm.mean) / norm.spread;
}

std::optional<ResidueNorms> fitResidueNorms(const std::vector<NativeResidues>& natives,
                                            const SizeModel& model) {
  std::map<std::string, std::vector<double>> byType;
  std::vector<double> all;
  for (const NativeResidues& native : natives) {
    const double expected = model.expectedPerResidue(native.Nres);
    for (std::size_t i = 0; i < native.names.size(); ++i) {
      const double excess = native.energies[i] - expected;
      byType[native.names[i]].push_back(excess);
      all.push_back(excess);
    }
  }
  if (all.empty()) return std::nullopt;
  ResidueNorms norms;
  for (const auto& [name, values] : byType)
    if (values.size() >= kMinResiduesPerType && name != kAnyResidue)
      norms.types.push_back(robustNorm(name, values));
  norms.types.push_back(robustNorm(kAnyResidue, all));
  // Each native's z under these norms, then local_z over each window.
  std::vector<std::vector<double>> zs;
  for (const NativeResidues& native : natives) {
    const double expected = model.expectedPerResidue(native.Nres);
    std::vector<double>& z = zs.emplace_back();
    for (std::size_t i = 0; i < native.names.size(); ++i)
      z.push_back(norms.z(native.names[i], native.energies[i], expected));
  }
  for (std::size_t window = 1; window <= kLargestStrainWindow; window += 2) {
    std::vector<double> local;
    local.reserve(all.size());
    for (std::size_t n = 0; n < natives.size(); ++n) {
      // A native without its runs given is one run.
      const std::vector<double> means =
          natives[n].chainRuns.size() == zs[n].size()
              ? chainWindowMeans(natives[n].chainRuns, zs[n], window)
              : chainWindowMeans(std::vector<std::int32_t>(zs[n].size()), zs[n], window);
      local.insert(local.end(), means.begin(), means.end());
    }
    norms.strained.push_back({window, percentile(std::move(local), 0.95)});
  }
  return norms;
}

namespace {

// A residue row's numbers as it must hold them to give a z that means
// anything; empty when it does, else why not.
std::string badNumbers(ResidueNorm& norm, const std::vector<std::string>& row) {
  if (!parseNumber(row[2], norm.count)) return "not a count: '" + row[2] + "'";
  if (!parseNumber(row[3], norm.mean) || !std::isfinite(norm.mean)) return "not a mean: '" + row[3] + "'";
  if (std::fabs(norm.mean) > kLargestResidueMean)
    return "a mean of " + row[3] + " kcal/mol, beyond what any count tables give a residue";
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
      if (line[0] == '#') {
        if (std::optional<TableDigest> table = tableDigestLine(line))
          addTableDigest(file.tables, std::move(*table), lines);
        std::string program, window, value;
        if (strainLine(line, program, window, value)) {
          StrainThreshold t;
          if (normsNamed(file, program) == nullptr)
            throw lines.error("not '# strained <program> window <odd number> local_z <number>'");
          if (!parseNumber(window, t.window) || t.window % 2 == 0)
            throw lines.error("not an odd window: '" + window + "'");
          if (!parseNumber(value, t.localZ) || !std::isfinite(t.localZ))
            throw lines.error("not a local_z: '" + value + "'");
          // No residue's z under norms this file may hold comes near it.
          if (std::fabs(t.localZ) > kLargestResidueMean / kMinResidueSpread)
            throw lines.error("a local_z of " + value + ", beyond what any norms give");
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
    if (!*norms) norms->emplace();
    (*norms)->types.push_back(std::move(norm));
  }
  if (!header) throw TableError(shownAs + ": no header line '" + kResiduesHeader + "'");
  for (const auto& [program, t] : strained) {
    std::optional<ResidueNorms>& norms = *normsNamed(file, program);
    if (!norms) throw TableError(shownAs + ": a strain threshold of " + program + ", which has no rows");
    norms->strained.push_back(t);
  }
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

std::optional<ResidueNorms> usableResidueNorms(const std::optional<ResidueNormsFile>& file,
                                               const TableSet& tables, Program program, std::string* why) {
  std::string reason;
  std::optional<ResidueNorms> usable;
  const std::optional<ResidueNorms>* norms = !file                           ? nullptr
                                             : program == Program::calQVSCB4 ? &file->calQVSCB4
                                                                             : &file->calQV;
  if (!file)
    reason = "is not there";
  else if (!*norms)
    reason = "holds no norms of it";
  else if (const std::string differing = differingTables(file->tables, tables, program); !differing.empty())
    reason = "was made with other count tables (" + differing + " differs)";
  else
    usable = *norms;
  if (why != nullptr) *why = reason;
  return usable;
}

std::size_t centredWindow(std::size_t window) { return std::max<std::size_t>(1, window | 1); }

std::vector<double> chainWindowMeans(const std::vector<std::int32_t>& chains,
                                     const std::vector<double>& values, std::size_t window) {
  const std::size_t half = centredWindow(window) / 2;
  std::vector<double> means(values.size());
  for (std::size_t begin = 0, end = 0; begin < values.size(); begin = end) {
    end = begin + 1;
    while (end < values.size() && chains[end] == chains[begin]) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t from = i - std::min(half, i - begin), to = std::min(end, i + half + 1);
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += values[k];
      means[i] = sum / static_cast<double>(to - from);
    }
  }
  return means;
}

}  // namespace qv
