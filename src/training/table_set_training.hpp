// A table set trained from structure files into a folder, start to end:
// counted with the folds its natives are scored in, fitted, its natives
// scored with the tables about to be written, then written as one. What
// qv train does between parsing its options and printing what came of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "training/count_file_writer.hpp"
#include "training/native_scoring.hpp"
#include "training/native_writer.hpp"
#include "training/trainer.hpp"

namespace qv {

struct TableSetTraining {
  std::vector<std::string> paths;
  TrainingOptions options;  // threads at least 1
  double pseudoCounts = 0.25;
  // Natives scored out of sample in this many folds (no more than there are
  // files: a fold's sums are tens of megabytes); 0 scores them in sample.
  std::size_t folds = kDefaultNativeFolds;
  NativeUnits nativeUnits = NativeUnits::Entries;
};

// The structures counted, with their folds kept apart.
struct CountedTrainingSet {
  TrainingSummary summary;
  FoldedCounts counts;
  // How the natives are to be scored: the folds (0: in sample) and each
  // counted structure's fold.
  NativeScoring scoring;
  // Set when the natives were to be scored out of sample but a fold's
  // complement holds only this many structures (fewer than
  // kMinComplementStructures): they are scored in sample.
  std::optional<std::size_t> inSampleForFewest;
};

// Counts `training`'s files; `progress` (may be empty) is called after each
// file with the number done.
CountedTrainingSet countTrainingSet(const TableSetTraining& training,
                                    const std::function<void(std::size_t)>& progress);

struct TrainedTableSet {
  std::string unlockedBecause;  // why the folder could not be locked; empty when it was
  TrainingSummary summary;
  std::optional<std::size_t> inSampleForFewest;  // as in CountedTrainingSet
  FittedTables fitted;                           // when a structure was counted
  std::vector<std::string> unscored;             // "path: why" of the natives left out
  std::size_t natives = 0;
  std::size_t filesWritten = 0;  // 0 when no structure was counted: the folder is as it was
  std::uintmax_t bytesWritten = 0;
};

// What a caller is told while a table set is trained; each may be empty.
struct TrainingEvents {
  std::function<void(const std::string& why)> unlocked;  // the folder cannot be locked: trained anyway
  std::function<void(std::size_t done)> counting;        // after each file counted
  // Once counted (and fitted, when a structure was), before the natives are
  // scored; with what is known so far.
  std::function<void(const TrainedTableSet& sofar)> counted;
  std::function<void(std::size_t done)> scoring;  // after each native's file scored
};

// Trains `training`'s table set into `folder`, locked throughout, so that no
// second run writes into it at once. The natives are scored before anything
// is written: a run that cannot score them leaves the folder as it was,
// never new tables without their natives.
TrainedTableSet trainTableSet(const std::filesystem::path& folder, const TableSetTraining& training,
                              const TrainingEvents& events = {});

}  // namespace qv
