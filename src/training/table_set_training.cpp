/*
 * Turns a list of structure files into a written table set, in two stages. countTrainingSet splits
 * the files into folds, counts them and settles whether the natives can be scored out of sample.
 * trainTableSet takes the folder's lock, calls it, fits the total counts, scores the natives in
 * memory and hands tables and companion texts to writeTableSet in a single call. The NativeScoring
 * built while counting carries the folds on to the scoring, where it gains its callbacks.
 */
#include "training/table_set_training.hpp"

#include <algorithm>
#include <system_error>

#include "natives/residue_norm_fit.hpp"
#include "natives/residue_norms_file.hpp"
#include "qv/program.hpp"
#include "training/folder_lock.hpp"
#include "training/memory_table_set.hpp"
#include "training/native_residues.hpp"
#include "training/table_set_writer.hpp"

namespace qv {

CountedTrainingSet countTrainingSet(const TableSetTraining& training,
                                    const std::function<void(std::size_t)>& progress) {
  CountedTrainingSet counted;
  const std::vector<std::string>& paths = training.paths;
  counted.scoring.units = training.nativeUnits;
  // Folds never outnumber files: ten folds asked of four files become four. A 0 stays 0 here and
  // means in sample, while counting itself still needs at least one fold.
  counted.scoring.folds = std::min(training.folds, paths.size());
  const std::size_t folds = std::max<std::size_t>(counted.scoring.folds, 1);
  const std::vector<std::size_t> foldOf = assignFolds(paths, folds);
  counted.counts = trainFoldedCounts(paths, foldOf, folds, training.options, counted.summary, progress);
  // The natives are the counted files, in order, with their folds.
  for (std::size_t i = 0, k = 0; i < paths.size() && k < counted.summary.counted.size(); ++i)
    if (paths[i] == counted.summary.counted[k]) counted.scoring.foldOf.push_back(foldOf[i]), ++k;
  // Four counted files in four folds leave each a complement of 3, enough to go out of sample;
  // three files leave 2, so folds drops to 0 and the 2 is kept for the caller to report.
  if (counted.scoring.folds != 0 && counted.summary.structures != 0) {
    const std::size_t fewest = smallestComplement(counted.scoring);
    if (fewest < kMinComplementStructures) {
      counted.inSampleForFewest = fewest;
      counted.scoring.folds = 0;
    }
  }
  return counted;
}

TrainedTableSet trainTableSet(const std::filesystem::path& folder, const TableSetTraining& training,
                              const TrainingEvents& events) {
  TrainedTableSet trained;
  // Held until the natives are written beside the tables.
  const FolderLock lock(folder);
  trained.unlockedBecause = lock.unlockedBecause();
  if (!trained.unlockedBecause.empty()) {
    if (events.unlocked) events.unlocked(trained.unlockedBecause);
  } else {
    // Holding the lock, no run that could still be writing them is in progress.
    removeStaleTemporaries(folder, {kNativesFile, kNativesFitFile, kResiduesFile});
  }
  CountedTrainingSet counted = countTrainingSet(training, events.counting);
  trained.summary = counted.summary;
  trained.inSampleForFewest = counted.inSampleForFewest;
  // Nothing counted means nothing to fit: the caller still hears of it through `counted`, and
  // writeTableSet is not reached.
  if (trained.summary.structures == 0) {
    if (events.counted) events.counted(trained);
    return trained;
  }
  trained.fitted = fitCountTables(counted.counts.total, training.pseudoCounts);
  if (events.counted) events.counted(trained);

  NativeScoring& scoring = counted.scoring;
  // Both callbacks capture locals by reference, so `scoring` must not be used after this function
  // returns. A fold's tables are built from its complement only when asked for.
  scoring.foldTables = [&](std::size_t fold) {
    return tableSetInMemory(counted.counts.complement(fold), training.pseudoCounts);
  };
  const std::vector<std::string>& natives = trained.summary.counted;
  const unsigned threads = training.options.threads;
  const std::uint64_t maxBytes = training.options.maxBytes;
  std::vector<std::pair<std::string, std::string>> companionFiles;
  {
    const TableSet written = tableSetInMemory(trained.fitted);
    // One slot per native, sized beforehand, because `chosen` holds indices into `natives` and
    // groups are scored one after another into the same vector.
    std::vector<NativeResidueScores> residues(natives.size());
    scoring.alsoScore = [&](const TableSet& used, const std::vector<std::size_t>& chosen) {
      scoreNativeResidues(used, natives, chosen, threads, maxBytes, residues);
    };
    const std::vector<NativeEntry> entries =
        scoreNatives(written, natives, scoring, threads, maxBytes, trained.unscored, events.scoring);
    companionFiles = nativeFiles(entries, residues, written.digests, scoring);
    trained.natives = entries.size();
  }
  const FittedTables& fitted = trained.fitted;
  // The order must be that of TableSetCells: the first two members have the same type, so swapping
  // them would still compile.
  writeTableSet(folder, {fitted.extended.cells, fitted.basic.cells, fitted.orientation.cells},
                companionFiles);

  const std::vector<std::string> tables = tableNames(Program::both);
  trained.filesWritten = tables.size() + companionFiles.size();
  for (const std::string& table : tables) {
    std::error_code ignored;
    // A size that cannot be read is left out of the sum; the tables are already in place, so it is
    // no reason to fail.
    const std::uintmax_t size = std::filesystem::file_size(folder / table, ignored);
    if (!ignored) trained.bytesWritten += size;
  }
  for (const auto& [name, text] : companionFiles) trained.bytesWritten += text.size();
  return trained;
}

}  // namespace qv
