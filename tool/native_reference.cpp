/*
 * Scores native structures with both programs, keeps the energies in a tab-separated file and fits
 * from them how energy depends on size. writeNativeReference() runs the writing side: load the
 * tables, score, then write the natives and the fitted models together. loadNativeReference() runs
 * the reading side and fits the models again from the natives it read. Both files carry the
 * SHA-256 digests of the count tables used, and usableSizeModels() compares these with the tables
 * in use before it lets a model through.
 */
#include "tool/native_reference.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>

#include "scoring/batch_scoring.hpp"
#include "structure/regular_file.hpp"
#include "tool/score_rows.hpp"
#include "tool/text_escapes.hpp"
#include "training/replaced_file.hpp"

namespace qv {

namespace {

// The reader compares this line whole and then takes fields by position, so a change of columns
// must be made here, in fields() and in readNatives() together.
constexpr const char* kHeader = "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total";
// Shared by nativeScoringLine(), which writes it, and readNatives(), which recognises the line by
// it.
constexpr const char* kScoredLine = "natives scored ";

// Keeps empty fields, the last one too: a row whose programs both failed still splits into five.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (std::size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
    fields.push_back(line.substr(begin, tab - begin));
  fields.push_back(line.substr(begin));
  return fields;
}

// Succeeds only if the whole text is one number: empty text, a leading space or "10x" fails. The
// result does not depend on the locale.
template <typename Number>
bool parse(const std::string& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// An unscored program gives a lone tab, that is two empty fields, so each row keeps its five
// columns.
std::string fields(const NativeEnergy& energy) {
  return energy.scored ? std::to_string(energy.Nres) + '\t' + tool::energyText(energy.total) : "\t";
}

NativeEnergy energyOf(const std::optional<ProgramResult>& result) {
  NativeEnergy energy;
  if (!result || !result->scored) return energy;
  energy.scored = true;
  energy.Nres = result->Nres;
  // The number as printed, so that the file and qv score agree.
  energy.total = std::stod(tool::energyText(result->total));
  return energy;
}

std::string tableLines(const std::vector<TableDigest>& tables) {
  std::string text;
  for (const TableDigest& table : tables) text += "# " + table.sha256 + "  " + table.name + '\n';
  return text;
}

// "# <64 hex digits>  <name>": a table the natives were scored with.
std::optional<TableDigest> tableLine(const std::string& line) {
  constexpr std::size_t kHex = 64;
  // The name must have at least one character: 2 + 64 + 2 makes 68, so the shortest table line has
  // 69. Another comment line is no error, just not a table.
  if (line.size() <= 2 + kHex + 2 || line.compare(0, 2, "# ") != 0 || line.compare(2 + kHex, 2, "  ") != 0)
    return std::nullopt;
  const std::string hex = line.substr(2, kHex);
  if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return TableDigest{line.substr(2 + kHex + 2), hex};
}

// 17 significant digits are enough to read the same double back.
std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

// The comment lines go before the header because readNatives() looks for them only there.
std::string nativesTsv(const std::vector<NativeEntry>& natives, const std::vector<TableDigest>& tables,
                       const std::string& scoredHow) {
  std::string text = tableLines(tables) + (scoredHow.empty() ? "" : "# " + scoredHow + '\n') + kHeader + '\n';
  for (const NativeEntry& native : natives)
    text +=
        tool::tsvField(native.name) + '\t' + fields(native.calQV) + '\t' + fields(native.calQVSCB4) + '\n';
  return text;
}

// Reads in two stages, first up to the header and then the rows. Blank lines are skipped in both
// but still counted, so that messages give the line an editor shows. After the header a line
// starting with # is a row like any other, since a file name may begin so.
NativesFile readNatives(std::istream& in, const std::string& shownAs) {
  NativesFile file;
  std::string line;
  std::size_t number = 0;
  // A line as written, less the carriage return of a CRLF line end.
  const auto next = [&] {
    if (!std::getline(in, line)) return false;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  bool header = false;
  // The header flag is tested first, so that no row is read and lost once the header is found.
  while (!header && next()) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (const auto table = tableLine(line))
        file.tables.push_back(*table);
      else if (line.compare(0, 2 + std::strlen(kScoredLine), std::string("# ") + kScoredLine) == 0)
        file.scoredHow = line.substr(2 + std::strlen(kScoredLine));
      continue;
    }
    if (line != kHeader)
      throw NativeReferenceError(shownAs + " line " + std::to_string(number) + ": not the header '" +
                                 kHeader + "'");
    header = true;
  }
  if (!header) throw NativeReferenceError(shownAs + ": no header line '" + kHeader + "'");
  while (next()) {
    if (line.empty()) continue;
    const std::vector<std::string> row = splitTabs(line);
    const auto fail = [&](const std::string& why) {
      return NativeReferenceError(shownAs + " line " + std::to_string(number) + ": " + why);
    };
    if (row.size() != 5) throw fail("5 fields expected, " + std::to_string(row.size()) + " found");
    NativeEntry native;
    // Unescaped only after the split, or a tab within a name would be taken for a separator.
    native.name = tool::tsvUnescape(row[0]);
    NativeEnergy* energies[] = {&native.calQV, &native.calQVSCB4};
    // Program p has its count in field 1 + 2p and its energy in field 2 + 2p: fields 1 and 2 for
    // calQV, 3 and 4 for calQVSCB4.
    for (int p = 0; p < 2; ++p) {
      const std::string &count = row[1 + 2 * p], &total = row[2 + 2 * p];
      // Only a wholly empty pair means not scored; a half-empty one goes on and fails a check
      // below.
      if (count.empty() && total.empty()) continue;
      NativeEnergy& energy = *energies[p];
      if (!parse(count, energy.Nres) || energy.Nres <= 0) throw fail("not a residue count: '" + count + "'");
      // The number parser accepts "nan" and "inf", hence the separate test for a finite value.
      if (!parse(total, energy.total) || !std::isfinite(energy.total))
        throw fail("not an energy: '" + total + "'");
      energy.scored = true;
    }
    file.natives.push_back(std::move(native));
  }
  return file;
}

// With no folds, all paths are scored in one pass with the tables in `written`. Otherwise each
// fold's paths are scored with the tables foldTables() gives for that fold: foldOf = {1, 0, 1}
// scores path 1 in fold 0 and paths 0 and 2 in fold 1.
std::vector<NativeEntry> scoreNatives(const TableSet& written, const std::vector<std::string>& paths,
                                      const NativeScoring& scoring, std::size_t threads,
                                      std::uint64_t maxBytes, std::vector<std::string>& failures,
                                      const std::function<void(std::size_t)>& progress) {
  std::vector<std::vector<NativeRow>> rows(paths.size());
  std::size_t done = 0;
  const auto onFile = [&] {
    // The count runs on from one fold to the next, so progress is told over the whole job.
    if (progress) progress(++done);
  };
  const std::size_t groups = std::max<std::size_t>(scoring.folds, 1);
  for (std::size_t fold = 0; fold < groups; ++fold) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (scoring.folds == 0 || scoring.foldOf.at(i) == fold) chosen.push_back(i);
    // Skipped before foldTables() is called, so no tables are made for a fold without paths.
    if (chosen.empty()) continue;
    std::optional<TableSet> foldTables;
    if (scoring.folds != 0) foldTables = scoring.foldTables(fold);
    std::vector<std::vector<NativeRow>> scored = scoreNativeFiles(
        foldTables ? *foldTables : written, paths, chosen, scoring.units, threads, maxBytes, onFile);
    // Back to the place of its path, so the natives come out in the order of `paths` whatever the
    // folds.
    for (std::size_t k = 0; k < chosen.size(); ++k) rows[chosen[k]] = std::move(scored[k]);
  }
  std::vector<NativeEntry> natives;
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (const NativeRow& row : rows[i]) {
      const std::string suffix = row.chain.empty() ? "" : ":" + row.chain;
      NativeEntry native;
      native.name = std::filesystem::path(paths[i]).filename().string() + suffix;
      native.calQV = energyOf(row.scores.calQV);
      native.calQVSCB4 = energyOf(row.scores.calQVSCB4);
      // A failure is reported only when neither program scored the row; if one did, the native is
      // kept with the other's energy unscored.
      if (!native.calQV.scored && !native.calQVSCB4.scored)
        failures.push_back(paths[i] + suffix + ": " + row.scores.error());
      else
        natives.push_back(std::move(native));
    }
  return natives;
}

// Five folds of chains give "natives scored out of sample, 5 folds, chains"; entries alone add
// nothing to the line.
std::string nativeScoringLine(const NativeScoring& scoring) {
  std::string line = scoring.folds == 0 ? std::string(kScoredLine) + "in sample"
                                        : std::string(kScoredLine) + "out of sample, " +
                                              std::to_string(scoring.folds) + " folds";
  if (scoring.units == NativeUnits::Chains) line += ", chains";
  if (scoring.units == NativeUnits::Both) line += ", entries and chains";
  return line;
}

// Each program has its own lists, since a native may be scored by one only. Count and energy are
// added together, so equal indices belong to the same native.
NativeSizeModels fitNativeSizeModels(const std::vector<NativeEntry>& natives) {
  NativeSizeModels models;
  std::vector<std::int32_t> basicN, extendedN;
  std::vector<double> basicE, extendedE;
  for (const NativeEntry& native : natives) {
    if (native.calQV.scored) basicN.push_back(native.calQV.Nres), basicE.push_back(native.calQV.total);
    if (native.calQVSCB4.scored)
      extendedN.push_back(native.calQVSCB4.Nres), extendedE.push_back(native.calQVSCB4.total);
  }
  models.calQV = fitSizeModel(basicN, basicE);
  models.calQVSCB4 = fitSizeModel(extendedN, extendedE);
  return models;
}

std::string sizeModelsTsv(const NativeSizeModels& models, const std::vector<TableDigest>& tables) {
  std::string text =
      tableLines(tables) + "program\tnatives\tlog_n_low\tlog_n_high\tmean_intercept\tmean_slope\tspread\n";
  for (const auto& [name, model] : {std::pair{"calQV", &models.calQV}, {"calQVSCB4", &models.calQVSCB4}}) {
    if (!*model) continue;
    const SizeModel& m = **model;
    text += std::string(name) + '\t' + std::to_string(m.natives) + '\t' + number(m.xLow) + '\t' +
            number(m.xHigh) + '\t' + number(m.meanIntercept) + '\t' + number(m.meanSlope) + '\t' +
            number(m.spread) + '\n';
  }
  return text;
}

// Empty only when the file is missing; one that cannot be read or is malformed throws
// NativeReferenceError.
std::optional<NativeReference> loadNativeReference(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kNativesFile;
  std::string text, why;
  bool missing = false;
  if (!readRegularFile(path.string(), text, why, &missing)) {
    if (missing) return std::nullopt;
    throw NativeReferenceError("Unable to read " + path.string() + " (" + why + ")");
  }
  std::istringstream in(std::move(text));
  NativesFile read = readNatives(in, path.string());
  NativeReference reference;
  reference.tables = std::move(read.tables);
  reference.natives = std::move(read.natives);
  // Fitted afresh from the rows, so the fit file is not needed here.
  reference.models = fitNativeSizeModels(reference.natives);
  return reference;
}

// A model is returned only if each table its program needs has the same digest here and in the
// reference. The programs are judged apart: if only scb.dat differs, calQVSCB4 is dropped and
// calQV stays. `note` gives the reasons joined by "; ", and is empty when there is nothing to say.
NativeSizeModels usableSizeModels(const std::optional<NativeReference>& reference,
                                  const std::filesystem::path& folder, const TableSet& tables, bool calQV,
                                  bool calQVSCB4, std::string& note) {
  note.clear();
  const std::string natives = (folder / kNativesFile).string();
  NativeSizeModels usable;
  std::vector<std::string> notes;
  const auto consider = [&](const char* program, const std::optional<SizeModel>& model,
                            std::initializer_list<const char*> needed) -> std::optional<SizeModel> {
    if (!reference || reference->tables.empty()) return std::nullopt;  // noted once below
    std::string differing;
    for (const char* name : needed) {
      const auto named = [&](const TableDigest& table) { return table.name == name; };
      const auto used = std::find_if(tables.digests.begin(), tables.digests.end(), named);
      const auto recorded = std::find_if(reference->tables.begin(), reference->tables.end(), named);
      // A table absent on either side counts as differing, since a match cannot be shown.
      if (used == tables.digests.end() || recorded == reference->tables.end() ||
          used->sha256 != recorded->sha256)
        differing += std::string(differing.empty() ? "" : ", ") + name;
    }
    if (!differing.empty()) {
      notes.push_back(std::string(program) + ": " + natives + " was scored with other count tables (" +
                      differing + " differs)");
      return std::nullopt;
    }
    // The tables match but there is nothing to fit; the empty model is still returned, with the
    // reason noted.
    if (!model) notes.push_back(std::string(program) + ": " + natives + " lists no natives scored by it");
    return model;
  };
  if (!reference)
    notes.push_back("no " + natives);
  else if (reference->tables.empty())
    notes.push_back(natives +
                    " names no count tables (written before natives were tied to their tables); run qv "
                    "train again");
  if (calQV)
    usable.calQV = consider("calQV", reference ? reference->models.calQV : std::nullopt, {"data.dat"});
  if (calQVSCB4)
    usable.calQVSCB4 =
        consider("calQVSCB4", reference ? reference->models.calQVSCB4 : std::nullopt, {"qv.dat", "scb.dat"});
  for (const std::string& line : notes) note += (note.empty() ? "" : "; ") + line;
  return usable;
}

// On any failure, loading the tables included, both files are removed before the exception goes
// on, so that no earlier reference is left beside tables it may not belong to.
void writeNativeReference(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                          const NativeScoring& scoring, std::size_t threads, std::uint64_t maxBytes,
                          std::vector<std::string>& failures,
                          const std::function<void(std::size_t)>& progress) {
  try {
    const TableSet tables = loadTableSet(folder, true, true);
    const std::vector<NativeEntry> natives =
        scoreNatives(tables, paths, scoring, threads, maxBytes, failures, progress);
    replaceTextFiles(folder,
                     {{kNativesFile, nativesTsv(natives, tables.digests, nativeScoringLine(scoring))},
                      {kNativesFitFile, sizeModelsTsv(fitNativeSizeModels(natives), tables.digests)}});
  } catch (...) {
    // Removal errors go into this code and are dropped, so that they do not replace the exception
    // being rethrown.
    std::error_code ignored;
    std::filesystem::remove(folder / kNativesFile, ignored);
    std::filesystem::remove(folder / kNativesFitFile, ignored);
    throw;
  }
}

}  // namespace qv
