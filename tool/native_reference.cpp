#include "tool/native_reference.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <system_error>

#include "scoring/batch_scoring.hpp"
#include "tool/score_rows.hpp"
#include "tool/text_escapes.hpp"
#include "training/replaced_file.hpp"

namespace qv {

namespace {

constexpr const char* kHeader = "name\tcalQV_Nres\tcalQV_total\tcalQVSCB4_Nres\tcalQVSCB4_total";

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

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string nativesTsv(const std::vector<NativeEntry>& natives) {
  std::string text = std::string(kHeader) + '\n';
  for (const NativeEntry& native : natives)
    text +=
        tool::tsvField(native.name) + '\t' + fields(native.calQV) + '\t' + fields(native.calQVSCB4) + '\n';
  return text;
}

std::vector<NativeEntry> readNatives(std::istream& in, const std::string& shownAs) {
  std::string line;
  if (!std::getline(in, line) || line != kHeader)
    throw NativeReferenceError(shownAs + ": the first line is not the header '" + kHeader + "'");
  std::vector<NativeEntry> natives;
  for (std::size_t number = 2; std::getline(in, line); ++number) {
    const std::vector<std::string> row = splitTabs(line);
    const auto fail = [&](const std::string& why) {
      return NativeReferenceError(shownAs + " line " + std::to_string(number) + ": " + why);
    };
    if (row.size() != 5) throw fail("5 fields expected, " + std::to_string(row.size()) + " found");
    NativeEntry native;
    native.name = tool::tsvUnescape(row[0]);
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
    natives.push_back(std::move(native));
  }
  return natives;
}

std::vector<NativeEntry> scoreNatives(const TableSet& tables, const std::vector<std::string>& paths,
                                      std::size_t threads, std::uint64_t maxBytes,
                                      std::vector<std::string>& failures,
                                      const std::function<void(std::size_t)>& progress) {
  BatchOptions options;
  options.threads = threads;
  options.score.modelThreads = threads;
  options.score.maxBytes = maxBytes;
  std::vector<NativeEntry> natives;
  scoreBatch(tables, paths, options, [&](std::size_t index, std::vector<ModelScores>& rows) {
    const ModelScores& row = rows.at(0);
    NativeEntry native;
    native.name = std::filesystem::path(paths[index]).filename().string();
    native.calQV = energyOf(row.calQV);
    native.calQVSCB4 = energyOf(row.calQVSCB4);
    if (!native.calQV.scored && !native.calQVSCB4.scored)
      failures.push_back(paths[index] + ": " + row.error());
    else
      natives.push_back(std::move(native));
    if (progress) progress(index + 1);
  });
  return natives;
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

std::string sizeModelsTsv(const NativeSizeModels& models) {
  std::string text = "program\tnatives\tlog_n_low\tlog_n_high\tmean_intercept\tmean_slope\tspread\n";
  for (const auto& [name, model] : {std::pair{"calQV", &models.calQV}, {"calQVSCB4", &models.calQVSCB4}}) {
    if (!*model) continue;
    const SizeModel& m = **model;
    text += std::string(name) + '\t' + std::to_string(m.natives) + '\t' + number(m.xLow) + '\t' +
            number(m.xHigh) + '\t' + number(m.meanIntercept) + '\t' + number(m.meanSlope) + '\t' +
            number(m.spread) + '\n';
  }
  return text;
}

std::optional<NativeReference> loadNativeReference(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / kNativesFile;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  std::ifstream in(path);
  if (!in) throw NativeReferenceError("Unable to open " + path.string());
  NativeReference reference;
  reference.natives = readNatives(in, path.string());
  reference.models = fitNativeSizeModels(reference.natives);
  return reference;
}

void writeNativeReference(const std::filesystem::path& folder, const std::vector<std::string>& paths,
                          std::size_t threads, std::uint64_t maxBytes, std::vector<std::string>& failures,
                          const std::function<void(std::size_t)>& progress) {
  try {
    const TableSet tables = loadTableSet(folder, true, true);
    const std::vector<NativeEntry> natives =
        scoreNatives(tables, paths, threads, maxBytes, failures, progress);
    replaceTextFiles(folder, {{kNativesFile, nativesTsv(natives)},
                              {kNativesFitFile, sizeModelsTsv(fitNativeSizeModels(natives))}});
  } catch (...) {
    std::error_code ignored;
    std::filesystem::remove(folder / kNativesFile, ignored);
    std::filesystem::remove(folder / kNativesFitFile, ignored);
    throw;
  }
}

}  // namespace qv
