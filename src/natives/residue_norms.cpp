/*
 * Turns the energies of native residues into norms per residue type, against which other residues
 * can be judged. fitResidueNorms takes each energy's excess over what the size model expects,
 * reduces it to a centre and a spread per type and for all residues pooled, then scores the same
 * natives under these norms to get a strain threshold per window. residueNormsTsv and
 * readResidueNorms carry the result through text, with tables and thresholds before the header and
 * the norms as rows after it. usableResidueNorms hands norms on only when the digests recorded
 * with them match the tables in use.
 */
#include "natives/residue_norms.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "base/regular_file.hpp"
#include "qv/error.hpp"
#include "structure/program_description.hpp"

namespace qv {

namespace {

// Needs at least one value, and reorders its own copy. After nth_element the lower half holds the
// values not above the upper middle one, so its maximum is the other middle value: of 4, 1, 3, 2
// the two are 3 and 2, and the median is 2.5.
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
  // The field called mean holds the median. For 1, 2, 3, 4, 100 it is 3; the deviations 2, 1, 0,
  // 1, 97 have median 1, so the spread is 1.4826 unless the floor is higher.
  norm.mean = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (double v : values) deviations.push_back(std::fabs(v - norm.mean));
  // When more than half of the values are equal, the median deviation is 0; the floor keeps z from
  // dividing by it.
  norm.spread = std::max(kMinResidueSpread, 1.4826 * median(deviations));
  return norm;
}

// Seventeen significant digits are enough for a double to read back as the same value.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  // getline yields no last field when the line ends in a tab, so the empty one is added by hand:
  // two names, each followed by a tab, give three fields.
  if (!line.empty() && line.back() == '\t') fields.emplace_back();
  return fields;
}

// Succeeds only if the number takes up the whole text. It lets "inf" and "nan" through for a
// floating-point value, which is why the callers test for finite numbers themselves.
template <typename Number>
bool parse(const std::string& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The value below which `share` of `values` lie (nearest rank).
double percentile(std::vector<double> values, double share) {
  // With 30 values and a share of 0.95 the product 28.5 goes up to rank 29, which is index 28. The
  // clamp keeps the rank between 1 and the number of values, which must not be zero.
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
  // A line that starts like a threshold but is malformed, or has a word too many, still returns
  // true, with the program emptied. The caller thus sees it as a threshold naming no program and
  // not as a comment to skip.
  if (windowWord != "window" || localZ != "local_z" || value.empty() || (in >> rest)) program.clear();
  return true;
}

// The norms of the program named `name` (calQV or calQVSCB4), or nullptr.
std::optional<ResidueNorms>* normsNamed(ResidueNormsFile& file, const std::string& name) {
  const std::optional<Program> program = programNamed(name);
  // The name standing for both programs is refused, since a row or a threshold belongs to one of
  // them.
  if (!program || *program == Program::both) return nullptr;
  return *program == Program::calQVSCB4 ? &file.calQVSCB4 : &file.calQV;
}

}  // namespace

std::optional<double> ResidueNorms::strainedAbove(std::size_t window) const {
  // Thresholds are looked up by odd window, so asking for 4 finds the one for 5. A window without
  // a threshold gives nullopt.
  const std::size_t odd = centredWindow(window);
  for (const StrainThreshold& t : strained)
    if (t.window == odd) return t.localZ;
  return std::nullopt;
}

// An exact name wins wherever it stands; the pooled row is only remembered on the way, for a type
// without a row of its own. The reference points into types and lasts as long as that vector is
// unchanged.
const ResidueNorm& ResidueNorms::of(const std::string& name) const {
  const ResidueNorm* any = nullptr;
  for (const ResidueNorm& norm : types) {
    if (norm.name == name) return norm;
    if (norm.name == kAnyResidue) any = &norm;
  }
  if (any == nullptr) throw TableError("residue norms without a row for any residue");
  return *any;
}

// An energy of -1.5 where -2 is expected is an excess of 0.5; with a centre of 0.1 and a spread of
// 0.4, z is 1. Positive z means a higher energy than is usual for the type.
double ResidueNorms::z(const std::string& name, double energy, double expectedPerResidue) const {
  const ResidueNorm& norm = of(name);
  return (energy - expectedPerResidue - norm.mean) / norm.spread;
}

// Goes over the natives twice, as z can be worked out only once the norms are complete. Each
// native needs an energy for every name, at the same index.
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
  // median and percentile below need at least one value.
  if (all.empty()) return std::nullopt;
  ResidueNorms norms;
  // Types with too few residues get no row and are later judged by the pooled one, to which they
  // still contribute. A residue that itself bears the pooled name is skipped so that the name has
  // a single row.
  for (const auto& [name, values] : byType)
    if (values.size() >= kMinResiduesPerType && name != kAnyResidue)
      norms.types.push_back(robustNorm(name, values));
  // This row has to be in place before z is called below: for a type without its own row, of()
  // throws if there is no pooled one.
  norms.types.push_back(robustNorm(kAnyResidue, all));
  // Each native's z under these norms, then local_z over each window.
  std::vector<std::vector<double>> zs;
  for (const NativeResidues& native : natives) {
    const double expected = model.expectedPerResidue(native.Nres);
    std::vector<double>& z = zs.emplace_back();
    for (std::size_t i = 0; i < native.names.size(); ++i)
      z.push_back(norms.z(native.names[i], native.energies[i], expected));
  }
  // Only odd windows are tried, the same ones strainedAbove looks for.
  for (std::size_t window = 1; window <= kLargestStrainWindow; window += 2) {
    std::vector<double> local;
    local.reserve(all.size());
    for (std::size_t n = 0; n < natives.size(); ++n) {
      // A native without chain IDs is one chain.
      const std::vector<double> means =
          natives[n].chains.size() == zs[n].size()
              ? chainWindowMeans(natives[n].chains, zs[n], window)
              : chainWindowMeans(std::vector<std::string>(zs[n].size()), zs[n], window);
      local.insert(local.end(), means.begin(), means.end());
    }
    // One threshold per window over the residues of all natives together, so about one native
    // residue in twenty lies above it.
    norms.strained.push_back({window, percentile(std::move(local), 0.95)});
  }
  return norms;
}

std::string residueNormsTsv(const ResidueNormsFile& file) {
  std::string text;
  for (const TableDigest& table : file.tables) text += "# " + table.sha256 + "  " + table.name + '\n';
  // The thresholds go before the header because readResidueNorms looks for them only there.
  for (const auto& [program, norms] : {std::pair{programName(Program::calQV), &file.calQV},
                                       {programName(Program::calQVSCB4), &file.calQVSCB4}}) {
    if (!*norms) continue;
    for (const StrainThreshold& t : (*norms)->strained)
      text += std::string("# strained ") + program + " window " + std::to_string(t.window) + " local_z " +
              number(t.localZ) + '\n';
  }
  text += std::string(kResiduesHeader) + '\n';
  for (const auto& [program, norms] : {std::pair{programName(Program::calQV), &file.calQV},
                                       {programName(Program::calQVSCB4), &file.calQVSCB4}}) {
    if (!*norms) continue;
    for (const ResidueNorm& norm : (*norms)->types)
      text += std::string(program) + '\t' + norm.name + '\t' + std::to_string(norm.count) + '\t' +
              number(norm.mean) + '\t' + number(norm.spread) + '\n';
  }
  return text;
}

ResidueNormsFile readResidueNorms(std::istream& in, const std::string& shownAs) {
  ResidueNormsFile file;
  std::string line;
  std::size_t lineNumber = 0;
  bool header = false;
  // Thresholds are read before the rows that create their program's norms, so they wait here until
  // all rows are in.
  std::vector<std::pair<std::string, StrainThreshold>> strained;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto fail = [&](const std::string& why) {
      return TableError(shownAs + " line " + std::to_string(lineNumber) + ": " + why);
    };
    if (!header) {
      if (line[0] == '#') {
        // "# <64 hex digits>  <name>", as natives.tsv names its tables.
        constexpr std::size_t kHex = 64;
        if (line.size() > 2 + kHex + 2 && line.compare(0, 2, "# ") == 0 &&
            line.compare(2 + kHex, 2, "  ") == 0 &&
            line.substr(2, kHex).find_first_not_of("0123456789abcdef") == std::string::npos)
          file.tables.push_back({line.substr(2 + kHex + 2), line.substr(2, kHex)});
        std::string program, window, value;
        // A table line also gets this far, but its second word is a digest and not "strained", so
        // it is left alone. Any other comment is skipped.
        if (strainLine(line, program, window, value)) {
          StrainThreshold t;
          if (normsNamed(file, program) == nullptr)
            throw fail("not '# strained <program> window <odd number> local_z <number>'");
          if (!parse(window, t.window) || t.window % 2 == 0)
            throw fail("not an odd window: '" + window + "'");
          if (!parse(value, t.localZ) || !std::isfinite(t.localZ))
            throw fail("not a local_z: '" + value + "'");
          strained.emplace_back(program, t);
        }
        continue;
      }
      if (line != kResiduesHeader) throw fail(std::string("not the header '") + kResiduesHeader + "'");
      header = true;
      continue;
    }
    const std::vector<std::string> row = fieldsOf(line);
    if (row.size() != 5) throw fail("5 fields expected, " + std::to_string(row.size()) + " found");
    std::optional<ResidueNorms>* norms = normsNamed(file, row[0]);
    if (norms == nullptr) throw fail("not a program: '" + row[0] + "'");
    ResidueNorm norm;
    norm.name = row[1];
    if (norm.name.empty()) throw fail("no residue name");
    if (!parse(row[2], norm.count)) throw fail("not a count: '" + row[2] + "'");
    if (!parse(row[3], norm.mean) || !std::isfinite(norm.mean)) throw fail("not a mean: '" + row[3] + "'");
    // z divides by the spread, so zero is refused along with negative values.
    if (!parse(row[4], norm.spread) || !std::isfinite(norm.spread) || norm.spread <= 0)
      throw fail("not a spread: '" + row[4] + "'");
    // The first row of a program creates its norms; a program without rows stays nullopt.
    if (!*norms) norms->emplace();
    (*norms)->types.push_back(std::move(norm));
  }
  if (!header) throw TableError(shownAs + ": no header line '" + kResiduesHeader + "'");
  for (const auto& [program, t] : strained) {
    std::optional<ResidueNorms>& norms = *normsNamed(file, program);
    // A threshold without norms could not be applied to anything, so this is an error and not a
    // program left out.
    if (!norms) throw TableError(shownAs + ": a strain threshold of " + program + ", which has no rows");
    norms->strained.push_back(t);
  }
  // Checked once here so that of() finds a row for any name in norms that were read.
  for (const std::optional<ResidueNorms>* norms : {&file.calQV, &file.calQVSCB4})
    if (*norms && std::none_of((*norms)->types.begin(), (*norms)->types.end(),
                               [](const ResidueNorm& n) { return n.name == kAnyResidue; }))
      throw TableError(shownAs + ": a program without the row of residue '" + kAnyResidue + "'");
  return file;
}

std::optional<ResidueNormsFile> loadResidueNorms(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kResiduesFile;
  std::string text, why;
  bool missing = false;
  if (!readRegularFile(path.string(), text, why, &missing)) {
    if (missing) return std::nullopt;
    throw TableError("Unable to read " + path.string() + " (" + why + ")");
  }
  std::istringstream in(std::move(text));
  return readResidueNorms(in, path.string());
}

// Every table the program uses must appear in both lists with the same digest. One that is missing
// or different withholds all the program's norms, without saying which it was.
std::optional<ResidueNorms> usableResidueNorms(const std::optional<ResidueNormsFile>& file,
                                               const TableSet& tables, Program program) {
  if (!file) return std::nullopt;
  const std::optional<ResidueNorms>& norms = program == Program::calQVSCB4 ? file->calQVSCB4 : file->calQV;
  if (!norms) return std::nullopt;
  for (const std::string& name : tableNames(program)) {
    const auto named = [&](const TableDigest& table) { return table.name == name; };
    const auto used = std::find_if(tables.digests.begin(), tables.digests.end(), named);
    const auto recorded = std::find_if(file->tables.begin(), file->tables.end(), named);
    if (used == tables.digests.end() || recorded == file->tables.end() || used->sha256 != recorded->sha256)
      return std::nullopt;
  }
  return norms;
}

// Setting the lowest bit makes an even window the next odd one, so that it has a middle residue: 0
// becomes 1, 4 becomes 5, and 5 stays.
std::size_t centredWindow(std::size_t window) { return std::max<std::size_t>(1, window | 1); }

// A chain is a stretch of equal neighbouring IDs, and windows do not reach across its ends; an ID
// that comes back after another one starts a new stretch. There must be a chain ID for every
// value.
std::vector<double> chainWindowMeans(const std::vector<std::string>& chains,
                                     const std::vector<double>& values, std::size_t window) {
  const std::size_t half = centredWindow(window) / 2;
  std::vector<double> means(values.size());
  for (std::size_t begin = 0, end = 0; begin < values.size(); begin = end) {
    end = begin + 1;
    while (end < values.size() && chains[end] == chains[begin]) ++end;
    for (std::size_t i = begin; i < end; ++i) {
      // Near an end the window is cut short and the mean taken over what is left. With window 5,
      // the second residue of a chain of ten averages the first four values. Taking the smaller
      // distance before subtracting keeps the unsigned index from wrapping below zero.
      const std::size_t from = i - std::min(half, i - begin), to = std::min(end, i + half + 1);
      double sum = 0;
      for (std::size_t k = from; k < to; ++k) sum += values[k];
      means[i] = sum / static_cast<double>(to - from);
    }
  }
  return means;
}

}  // namespace qv
