/*
 * Turns natives.tsv into size models and decides which of them may be used. loadNativeSet reads
 * the text, has readNatives parse it and fits one model per program. usableSizeModels then
 * compares the recorded table digests with the loaded tables and withholds the model of a program
 * whose tables differ. Malformed content throws, while a model that is merely unavailable comes
 * back as nullopt with the reason in the note.
 */
#include "natives/native_set.hpp"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

#include "natives/companion_tsv.hpp"
#include "structure/program_description.hpp"

namespace qv {

NativesFile readNatives(std::istream& in, const std::string& shownAs) {
  NativesFile file;
  CompanionLines lines(in, shownAs);
  // Refers to the reader's own buffer, so its text changes with each next().
  const std::string& line = lines.line();
  bool header = false;
  // Testing header first leaves the line after the header for the row loop.
  while (!header && lines.next()) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Digest lines are recognised only above the header; below it, a line starting with '#' is
      // split like a row.
      if (std::optional<TableDigest> table = tableDigestLine(line))
        addTableDigest(file.tables, std::move(*table), lines);
      else if (line.compare(0, 2 + std::strlen(kNativesScoredPrefix),
                            std::string("# ") + kNativesScoredPrefix) == 0)
        file.scoredHow = line.substr(2 + std::strlen(kNativesScoredPrefix));
      continue;
    }
    if (line != kNativesHeader) throw lines.error(std::string("not the header '") + kNativesHeader + "'");
    header = true;
  }
  if (!header) throw TableError(shownAs + ": no header line '" + kNativesHeader + "'");
  // A native listed twice would count twice in the size model.
  std::map<std::string, std::size_t> lineOf;
  while (lines.next()) {
    if (line.empty()) continue;
    const std::vector<std::string> row = splitTabs(line);
    if (row.size() != 5) throw lines.error("5 fields expected, " + std::to_string(row.size()) + " found");
    NativeEntry native;
    native.name = tsvUnescape(row[0]);
    // The map holds unescaped names, so two spellings of one name still collide. A failed emplace
    // leaves the first line number in place for the message.
    if (const auto [at, added] = lineOf.emplace(native.name, lines.number()); !added)
      throw lines.error("the native '" + row[0] + "' a second time (first on line " +
                        std::to_string(at->second) + ")");
    NativeEnergy* energies[] = {&native.calQV, &native.calQVSCB4};
    for (int p = 0; p < 2; ++p) {
      // Program p has its pair in fields 1 + 2p and 2 + 2p: fields 1 and 2 for calQV, 3 and 4 for
      // calQVSCB4.
      const std::string &count = row[1 + 2 * p], &total = row[2 + 2 * p];
      // Two empty fields mean not scored, and ok stays false. If just one is empty, parseNumber
      // refuses it below.
      if (count.empty() && total.empty()) continue;
      NativeEnergy& energy = *energies[p];
      if (!parseNumber(count, energy.Nres) || energy.Nres <= 0)
        throw lines.error("not a residue count: '" + count + "'");
      // from_chars accepts "inf" and "nan" as numbers, so finiteness needs its own test.
      if (!parseNumber(total, energy.total) || !std::isfinite(energy.total))
        throw lines.error("not an energy: '" + total + "'");
      energy.ok = true;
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
    // Each program is filtered by its own ok, so a native scored by one program still counts in
    // that program's fit.
    if (native.calQV.ok) basicN.push_back(native.calQV.Nres), basicE.push_back(native.calQV.total);
    if (native.calQVSCB4.ok)
      extendedN.push_back(native.calQVSCB4.Nres), extendedE.push_back(native.calQVSCB4.total);
  }
  models.calQV = fitSizeModel(basicN, basicE);
  models.calQVSCB4 = fitSizeModel(extendedN, extendedE);
  return models;
}

std::optional<NativeSet> loadNativeSet(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kNativesFile;
  const std::optional<std::string> text = readCompanionFile(path);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  NativesFile read = readNatives(in, path.string());
  NativeSet nativeSet;
  nativeSet.tables = std::move(read.tables);
  nativeSet.natives = std::move(read.natives);
  // The natives have been moved out of `read` by now, so the fit takes them from the set.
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
  // Cleared first, so that text from an earlier call cannot remain when every model is usable.
  note.clear();
  const std::string natives = (folder / kNativesFile).string();
  NativeSizeModels usable;
  std::vector<std::string> notes;
  // The digests are checked before the model, so a program with differing tables is noted for
  // that, not for lacking natives.
  const auto consider = [&](Program program,
                            const std::optional<SizeModel>& model) -> std::optional<SizeModel> {
    if (!nativeSet || nativeSet->tables.empty()) return std::nullopt;  // noted once below
    const std::string differing = differingTables(nativeSet->tables, tables, program);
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
  // A program that was not asked for keeps nullopt and adds no note of its own.
  if (runsCalQV(programs))
    usable.calQV = consider(Program::calQV, nativeSet ? nativeSet->models.calQV : std::nullopt);
  if (runsCalQVSCB4(programs))
    usable.calQVSCB4 = consider(Program::calQVSCB4, nativeSet ? nativeSet->models.calQVSCB4 : std::nullopt);
  for (const std::string& line : notes) note += (note.empty() ? "" : "; ") + line;
  return usable;
}

}  // namespace qv
