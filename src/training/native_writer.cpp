/*
 * Scores the natives fold by fold and makes the texts of the three files that go with a table set.
 * scoreNatives gathers rows per path, names them and parts the failures from the entries.
 * nativeFiles then fits the size models to those entries and the residue norms to the residue
 * scores. The NativeScoring passed in decides the folds, the units and the line that describes
 * them.
 */
#include "training/native_writer.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "training/native_residues.hpp"
#include "writing/number_text.hpp"

namespace qv {

namespace {

// A missing or failed result gives a NativeEnergy left at its defaults.
NativeEnergy energyOf(const std::optional<ProgramScore>& result) {
  NativeEnergy energy;
  if (!result || !result->ok) return energy;
  energy.ok = true;
  energy.Nres = result->Nres;
  // The number as printed, so that the file and qv score agree.
  energy.total = std::stod(energyText(result->total));
  return energy;
}

}  // namespace

std::vector<NativeEntry> scoreNatives(const TableSet& written, const std::vector<std::string>& paths,
                                      const NativeScoring& scoring, std::size_t threads,
                                      std::uint64_t maxBytes, std::vector<std::string>& failures,
                                      const std::function<void(std::size_t)>& progress) {
  std::vector<std::vector<NativeRow>> rows(paths.size());
  std::size_t done = 0;
  // The count runs on across the folds. A plain variable is enough because scoreNativeFiles calls
  // this under its lock.
  const auto onFile = [&] {
    if (progress) progress(++done);
  };
  // With folds at 0 there is still one group: it takes every path, never reads foldOf and is
  // scored with the written tables.
  const std::size_t groups = std::max<std::size_t>(scoring.folds, 1);
  for (std::size_t fold = 0; fold < groups; ++fold) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (scoring.folds == 0 || scoring.foldOf.at(i) == fold) chosen.push_back(i);
    // Skipped before foldTables is called, so no tables are made for a fold without files.
    if (chosen.empty()) continue;
    std::optional<TableSet> foldTables;
    // Held until the end of this turn, so that alsoScore sees the very tables the whole energies
    // were scored with.
    if (scoring.folds != 0) foldTables = scoring.foldTables(fold);
    std::vector<std::vector<NativeRow>> scored = scoreNativeFiles(
        foldTables ? *foldTables : written, paths, chosen, scoring.units, threads, maxBytes, onFile);
    if (scoring.alsoScore) scoring.alsoScore(foldTables ? *foldTables : written, chosen);
    // Puts the rows back under their path's index, so the output follows paths and not the folds.
    // With foldOf 0, 1, 0 the first fold chooses 0 and 2, and scored[1] goes to rows[2].
    for (std::size_t k = 0; k < chosen.size(); ++k) rows[chosen[k]] = std::move(scored[k]);
  }
  // A native is named by its file name, or by its path as given where
  // structures of two folders share a file name: its reader refuses a name twice.
  std::map<std::string, std::size_t> named;
  for (const std::string& path : paths) ++named[std::filesystem::path(path).filename().string()];
  std::vector<NativeEntry> natives;
  for (std::size_t i = 0; i < paths.size(); ++i)
    for (const NativeRow& row : rows[i]) {
      const std::string suffix = row.chain.empty() ? "" : ":" + row.chain;
      const std::string file = std::filesystem::path(paths[i]).filename().string();
      NativeEntry native;
      // Given a/x.pdb and b/x.pdb, named holds 2 for x.pdb and both keep their paths; chain B of
      // the first becomes a/x.pdb:B.
      native.name = (named[file] == 1 ? file : paths[i]) + suffix;
      native.calQV = energyOf(row.scores.calQV);
      native.calQVSCB4 = energyOf(row.scores.calQVSCB4);
      // Only a row on which both programs failed is a failure; if one succeeded the native stays,
      // with the other's energy marked as not ok.
      if (!native.calQV.ok && !native.calQVSCB4.ok)
        failures.push_back(paths[i] + suffix + ": " + row.scores.error);
      else
        natives.push_back(std::move(native));
    }
  return natives;
}

std::string nativeScoringLine(const NativeScoring& scoring) {
  // Five folds with both units give the prefix followed by "out of sample, 5 folds, entries and
  // chains".
  std::string line = scoring.folds == 0 ? std::string(kNativesScoredPrefix) + "in sample"
                                        : std::string(kNativesScoredPrefix) + "out of sample, " +
                                              std::to_string(scoring.folds) + " folds";
  if (scoring.units == NativeUnits::Chains) line += ", chains";
  if (scoring.units == NativeUnits::Both) line += ", entries and chains";
  return line;
}

std::vector<std::pair<std::string, std::string>> nativeFiles(const std::vector<NativeEntry>& natives,
                                                             const std::vector<NativeResidueScores>& residues,
                                                             const std::vector<TableDigest>& digests,
                                                             const NativeScoring& scoring) {
  // Fitted once and used for both files below, so the residue norms rest on the same size models
  // that natives_fit.tsv records.
  const NativeSizeModels models = fitNativeSizeModels(natives);
  return {{kNativesFile, nativesTsv(natives, digests, nativeScoringLine(scoring))},
          {kNativesFitFile, sizeModelsTsv(models, digests)},
          {kResiduesFile, residueNormsTsv(fitNativeResidueNorms(residues, models, digests))}};
}

// The fewest structures left when one fold is taken out, found by removing the largest. With
// foldOf 0, 0, 0, 1, 1 and two folds the sizes are 3 and 2, so the result is 5 - 3 = 2. Without
// folds there is one group holding everything, and the result is 0. A fold number beyond the count
// throws.
std::size_t smallestComplement(const NativeScoring& scoring) {
  std::vector<std::size_t> inFold(std::max<std::size_t>(scoring.folds, 1), 0);
  for (const std::size_t fold : scoring.foldOf) ++inFold.at(fold);
  return scoring.foldOf.size() - *std::max_element(inFold.begin(), inFold.end());
}

}  // namespace qv
