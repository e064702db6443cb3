// Training count tables from many structures: which parts of each structure
// are counted, with which weight, on all cores.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "structure/structure_text.hpp"
#include "training/training_counts.hpp"

namespace qv {

struct TrainingOptions {
  bool firstChainOnly = false;   // count each file's first chain alone
  bool oneConformation = false;  // keep one conformation where atoms have alternate locations
  std::int32_t minResidues = 0;  // skip structures with fewer residues
  // Each structure's pairs weigh (residues / 100) ^ sizeExponent; 0 counts
  // every pair once. Large structures are the better sample: their atoms see
  // a full environment out to the last distance bin, where small ones see
  // mostly solvent, and that last bin is every type pair's normalisation.
  // 1.5 was chosen with pseudo-counts 0.25 on the public decoy sets (see
  // data/README.md).
  double sizeExponent = 1.5;
  unsigned threads = 1;
  std::uint64_t maxBytes = kDefaultMaxBytes;  // the most one file may hold decompressed
};

// Size exponents whose weights, summed over the pairs of the largest
// structures, stay well inside 64 bits.
inline constexpr double kMaxSizeExponent = 2;

struct TrainingSummary {
  std::size_t structures = 0;         // counted
  std::vector<std::string> counted;   // their paths, in input order
  std::vector<std::string> skipped;   // "path: why" (too small, or no atoms)
  std::vector<std::string> failures;  // "path: why"
  std::int64_t residues = 0;
  std::int64_t atoms = 0;
};

// What of a structure file is counted: the first chain alone, and one
// conformation per atom, as the options ask. Returns PDB text.
std::string prepareTrainingText(const std::string& text, const TrainingOptions& options);

struct CountedStructure {
  std::int32_t residues = 0;  // as the extended reader counts them; 0 when skipped
  std::size_t atoms = 0;
  std::string skippedBecause;  // why it was not counted
};

// Counts one structure's text, read from `name`, into `counts`. Throws
// InputError, counting nothing, for an atom whose coordinates the scorers
// could not use (checkCoordinates): its pairs would be counted as no table
// would ever score them.
CountedStructure countStructure(const std::string& text, const TrainingOptions& options,
                                TrainingCounts& counts, const std::string& name = "the structure");

// Counts every file; `progress` (may be empty) is called after each file
// with the number done. The result does not depend on the number of threads.
TrainingCounts trainCounts(const std::vector<std::string>& paths, const TrainingOptions& options,
                           TrainingSummary& summary, const std::function<void(std::size_t)>& progress);

inline constexpr std::size_t kDefaultNativeFolds = 10;

// Natives scored out of sample: K folds of the input files. The files
// ordered by size in bytes, largest first (equal sizes by path), the i-th of
// them, from 0, is in fold i mod K: the largest structures, which weigh most
// in the sums, are shared out among the folds, so that no fold's complement
// lacks much more of the counts than another's. Depends on the files alone,
// not on the order given. Returns each path's fold.
std::vector<std::size_t> assignFolds(const std::vector<std::string>& paths, std::size_t folds);

struct FoldedCounts {
  TrainingCounts total;
  // Each fold's own sums, tens of megabytes each: made only for a fold that
  // holds a file, so that folds beyond the files cost nothing.
  std::vector<std::optional<TrainingCounts>> folds;

  // Every fold's sums but `fold`'s: the sums are integers, so this is
  // exactly what counting the files of the other folds alone gives.
  TrainingCounts complement(std::size_t fold) const;
};

// trainCounts, with the sums of each fold (`foldOf`, per path, below
// `folds`) kept apart as well. Each thread counts one fold at a time, so the
// memory is that of one sum per fold that holds a file, and per thread.
FoldedCounts trainFoldedCounts(const std::vector<std::string>& paths, const std::vector<std::size_t>& foldOf,
                               std::size_t folds, const TrainingOptions& options, TrainingSummary& summary,
                               const std::function<void(std::size_t)>& progress);

}  // namespace qv
