#include "natives/native_set.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <system_error>

#include "base/regular_file.hpp"
#include "structure/program_description.hpp"

namespace qv {

std::string tsvUnescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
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
        out += '\\', out += field[i];
    }
  }
  return out;
}

namespace {

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t begin = 0;
  for (std::size_t tab; (tab = line.find('\t', begin)) != std::string::npos; begin = tab + 1)
    fields.push_back(line.substr(begin, tab - begin));
  fields.push_back(line.substr(begin));
  return fields;
}

template <typename Number>
bool parse(const std::string& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "# <64 hex digits>  <name>": a table the natives were scored with.
std::optional<TableDigest> tableLine(const std::string& line) {
  constexpr std::size_t kHex = 64;
  if (line.size() <= 2 + kHex + 2 || line.compare(0, 2, "# ") != 0 || line.compare(2 + kHex, 2, "  ") != 0)
    return std::nullopt;
  const std::string hex = line.substr(2, kHex);
  if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
  return TableDigest{line.substr(2 + kHex + 2), hex};
}

}  // namespace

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
  while (!header && next()) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      if (const auto table = tableLine(line))
        file.tables.push_back(*table);
      else if (line.compare(0, 2 + std::strlen(kNativesScoredPrefix),
                            std::string("# ") + kNativesScoredPrefix) == 0)
        file.scoredHow = line.substr(2 + std::strlen(kNativesScoredPrefix));
      continue;
    }
    if (line != kNativesHeader)
      throw TableError(shownAs + " line " + std::to_string(number) + ": not the header '" + kNativesHeader +
                       "'");
    header = true;
  }
  if (!header) throw TableError(shownAs + ": no header line '" + kNativesHeader + "'");
  while (next()) {
    if (line.empty()) continue;
    const std::vector<std::string> row = splitTabs(line);
    const auto fail = [&](const std::string& why) {
      return TableError(shownAs + " line " + std::to_string(number) + ": " + why);
    };
    if (row.size() != 5) throw fail("5 fields expected, " + std::to_string(row.size()) + " found");
    NativeEntry native;
    native.name = tsvUnescape(row[0]);
    NativeEnergy* energies[] = {&native.calQV, &native.calQVSCB4};
    for (int p = 0; p < 2; ++p) {
      const std::string &count = row[1 + 2 * p], &total = row[2 + 2 * p];
      if (count.empty() && total.empty()) continue;
      NativeEnergy& energy = *energies[p];
      if (!parse(count, energy.Nres) || energy.Nres <= 0) throw fail("not a residue count: '" + count + "'");
      if (!parse(total, energy.total) || !std::isfinite(energy.total))
        throw fail("not an energy: '" + total + "'");
      energy.scored = true;
    }
    file.natives.push_back(std::move(native));
  }
  return file;
}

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

std::optional<NativeSet> loadNativeSet(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kNativesFile;
  std::string text, why;
  bool missing = false;
  if (!readRegularFile(path.string(), text, why, &missing)) {
    if (missing) return std::nullopt;
    throw TableError("Unable to read " + path.string() + " (" + why + ")");
  }
  std::istringstream in(std::move(text));
  NativesFile read = readNatives(in, path.string());
  NativeSet nativeSet;
  nativeSet.tables = std::move(read.tables);
  nativeSet.natives = std::move(read.natives);
  nativeSet.models = fitNativeSizeModels(nativeSet.natives);
  // Energies too large to add up (a damaged file) fit a line of no number,
  // and every z made from it would be none either.
  for (const std::optional<SizeModel>* model : {&nativeSet.models.calQV, &nativeSet.models.calQVSCB4})
    if (*model && !(std::isfinite((*model)->meanIntercept) && std::isfinite((*model)->meanSlope) &&
                    std::isfinite((*model)->spread)))
      throw TableError("Unable to read " + path.string() + " (energies too large to fit z to)");
  return nativeSet;
}

NativeSizeModels usableSizeModels(const std::optional<NativeSet>& nativeSet,
                                  const std::filesystem::path& folder, const TableSet& tables,
                                  Program programs, std::string& note) {
  note.clear();
  const std::string natives = (folder / kNativesFile).string();
  NativeSizeModels usable;
  std::vector<std::string> notes;
  const auto consider = [&](Program program,
                            const std::optional<SizeModel>& model) -> std::optional<SizeModel> {
    if (!nativeSet || nativeSet->tables.empty()) return std::nullopt;  // noted once below
    std::string differing;
    for (const std::string& name : tableNames(program)) {
      const auto named = [&](const TableDigest& table) { return table.name == name; };
      const auto used = std::find_if(tables.digests.begin(), tables.digests.end(), named);
      const auto recorded = std::find_if(nativeSet->tables.begin(), nativeSet->tables.end(), named);
      if (used == tables.digests.end() || recorded == nativeSet->tables.end() ||
          used->sha256 != recorded->sha256)
        differing += std::string(differing.empty() ? "" : ", ") + name;
    }
    if (!differing.empty()) {
      notes.push_back(std::string(programName(program)) + ": " + natives +
                      " was scored with other count tables (" + differing + " differs)");
      return std::nullopt;
    }
    if (!model)
      notes.push_back(std::string(programName(program)) + ": " + natives + " lists no natives scored by it");
    return model;
  };
  if (!nativeSet)
    notes.push_back("no " + natives);
  else if (nativeSet->tables.empty())
    notes.push_back(natives +
                    " names no count tables (written before natives were tied to their tables); run qv "
                    "train again");
  if (runsCalQV(programs))
    usable.calQV = consider(Program::calQV, nativeSet ? nativeSet->models.calQV : std::nullopt);
  if (runsCalQVSCB4(programs))
    usable.calQVSCB4 = consider(Program::calQVSCB4, nativeSet ? nativeSet->models.calQVSCB4 : std::nullopt);
  for (const std::string& line : notes) note += (note.empty() ? "" : "; ") + line;
  return usable;
}

}  // namespace qv
