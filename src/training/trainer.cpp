/*
 * Turns structure files into integer pair counts, kept per fold and in total. trainFoldedCounts
 * hands the files to workers; countStructure trims each text with prepareTrainingText, reads it
 * once per program and adds its weighted pairs to the worker's private sums, which are merged into
 * their fold under a mutex. assignFolds decides beforehand which file goes to which fold, and
 * FoldedCounts::complement later subtracts a fold from the total. Because the sums are integers,
 * neither thread count nor finishing order changes them.
 */
#include "training/trainer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <tuple>

#include "base/messages.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

bool isAtomRecord(std::string_view line) {
  return line.substr(0, 6) == "ATOM  " || line.substr(0, 6) == "HETATM";
}

// The index is from 0, so PDB column 22, the chain, is 21 here. A line cut short reads as blank
// instead of out of range.
char column(std::string_view line, std::size_t i) { return i < line.size() ? line[i] : ' '; }

}  // namespace

std::string prepareTrainingText(const std::string& text, const TrainingOptions& options) {
  // With neither option set the text passes through whole, later models included; otherwise it is
  // cut after the first ENDMDL.
  if (!options.firstChainOnly && !options.oneConformation) return text;
  std::string out;
  out.reserve(text.size());
  bool haveChain = false;
  char firstChain = ' ';
  // One conformation: the first alternate location met for each atom is kept
  // and given full occupancy, so that the reader takes it.
  std::set<std::tuple<char, std::string, std::string>> seen;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    // The newline stays with its line, and a last line without one is kept as it is.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(begin, end - begin);
    begin = end;
    const std::string_view view(line);
    if (view.substr(0, 6) == "ENDMDL") {
      out += line;
      break;
    }
    if (!isAtomRecord(view)) {
      out += line;
      continue;
    }
    const char chain = column(view, 21);
    if (options.firstChainOnly) {
      // The first atom record fixes the chain, be it ATOM or HETATM. Later records of that chain
      // are kept even when another chain comes between.
      if (!haveChain) haveChain = true, firstChain = chain;
      if (chain != firstChain) continue;
    }
    // Atoms with a blank location are neither changed nor remembered. The length test guarantees
    // that the occupancy, indices 54 to 59, exists before it is overwritten.
    if (options.oneConformation && column(view, 16) != ' ' && line.size() >= 60) {
      // An atom is known by chain, residue number with insertion code, and atom name. If CA comes
      // as A and then B, A is kept; an atom present only as B keeps B.
      const auto key = std::make_tuple(chain, line.substr(22, 5), line.substr(12, 4));
      if (!seen.insert(key).second) continue;
      line[16] = ' ';
      // Six characters replace six, so the fields after the occupancy stay in their columns.
      line.replace(54, 6, "  1.00");
    }
    out += line;
  }
  return out;
}

CountedStructure countStructure(const std::string& text, const TrainingOptions& options,
                                TrainingCounts& counts, const std::string& name) {
  const std::string prepared = prepareTrainingText(text, options);
  std::int32_t Nres = 0;
  const AtomList extended = readAtomsFromText(prepared, describe(Program::calQVSCB4).records, Nres);
  std::int32_t basicNres = 0;
  const AtomList basic = readAtomsFromText(prepared, describe(Program::calQV).records, basicNres);
  // Both readings checked before anything is counted: a file refused halfway
  // would leave its first counts behind.
  checkCoordinates(extended, name);
  checkCoordinates(basic, name);
  // A residue count of 0 together with a reason is how trainFoldedCounts tells a skipped structure
  // from a counted one.
  if (extended.empty()) return {0, 0, "no atoms read"};
  if (Nres < options.minResidues)
    return {0, 0, std::to_string(Nres) + " residues, fewer than " + std::to_string(options.minResidues)};
  std::int64_t weight = 1;
  // 1024 stands for a weight of 1. With exponent 1.5, 100 residues give 1024 and 400 give 4^1.5 =
  // 8 times that, 8192. With exponent 0 each structure weighs a plain 1.
  if (options.sizeExponent != 0) {
    // Fixed point: the sums stay integers, whatever the order of addition.
    weight = std::llround(1024.0 * std::pow(Nres / 100.0, options.sizeExponent));
    // A tiny structure could round to nothing: one residue at exponent 2 gives 1024 * 0.0001,
    // about 0.1. It still counts with 1.
    if (weight < 1) weight = 1;
  }
  BinWeights weights;
  weights.fill(weight);
  countAtomPairs(extended, weights, counts.extended);
  countBlockPairs(extended, weight, counts.orientation);
  countAtomPairs(basic, weights, counts.basic);
  return {Nres, extended.size(), {}};
}

TrainingCounts trainCounts(const std::vector<std::string>& paths, const TrainingOptions& options,
                           TrainingSummary& summary, const std::function<void(std::size_t)>& progress) {
  return trainFoldedCounts(paths, std::vector<std::size_t>(paths.size(), 0), 1, options, summary, progress)
      .total;
}

std::vector<std::size_t> assignFolds(const std::vector<std::string>& paths, std::size_t folds) {
  std::vector<std::uintmax_t> bytes(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::error_code error;
    bytes[i] = std::filesystem::file_size(paths[i], error);
    if (error) bytes[i] = 0;  // not a file to count: its fold does not matter
  }
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Ties in size are broken by path, so the input order matters only between identical paths. Five
  // files in two folds get, by rank, folds 0, 1, 0, 1, 0.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return bytes[a] != bytes[b] ? bytes[a] > bytes[b] : paths[a] < paths[b];
  });
  std::vector<std::size_t> foldOf(paths.size());
  for (std::size_t rank = 0; rank < order.size(); ++rank)
    foldOf[order[rank]] = rank % std::max<std::size_t>(folds, 1);
  return foldOf;
}

TrainingCounts FoldedCounts::complement(std::size_t fold) const {
  TrainingCounts rest = total;
  // A fold without files has no sums, and its complement is the total. at() throws for a fold out
  // of range, which is any fold after a run with a single one, since `folds` is then empty.
  if (!folds.at(fold)) return rest;
  const TrainingCounts& own = *folds[fold];
  for (std::size_t i = 0; i < rest.basic.size(); ++i) rest.basic[i] -= own.basic[i];
  for (std::size_t i = 0; i < rest.extended.size(); ++i) rest.extended[i] -= own.extended[i];
  for (std::size_t i = 0; i < rest.orientation.size(); ++i) rest.orientation[i] -= own.orientation[i];
  return rest;
}

FoldedCounts trainFoldedCounts(const std::vector<std::string>& paths, const std::vector<std::size_t>& foldOf,
                               std::size_t folds, const TrainingOptions& options, TrainingSummary& summary,
                               const std::function<void(std::size_t)>& progress) {
  folds = std::max<std::size_t>(folds, 1);
  const std::size_t threads = itemWorkers(paths.size(), options.threads);
  // The files fold by fold, so that a thread moves on to the next fold once.
  std::vector<std::size_t> order(paths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // at() throws if `foldOf` is shorter than `paths`. Its values must be below `folds`, as they
  // index result.folds unchecked.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return foldOf.at(a) < foldOf.at(b); });
  FoldedCounts result;
  result.folds.resize(folds);
  // Each worker's counts are tens of megabytes: made by the worker itself,
  // so that a thread that never starts costs none.
  std::vector<std::optional<TrainingCounts>> partial(threads);
  // The fold each worker's counts are of.
  std::vector<std::size_t> foldOfWorker(threads, foldOf.empty() ? 0 : foldOf[order.empty() ? 0 : order[0]]);
  std::atomic<std::size_t> done{0};
  std::mutex mutex;
  // Keyed by input index, so that the messages come out in input order whichever thread finishes
  // first.
  std::map<std::size_t, std::string> failures, skips;
  std::vector<bool> wasCounted(paths.size(), false);
  // Integer sums: adding a worker's share to its fold, in any order, is exact.
  const auto handOver = [&](std::size_t t) {
    // The first share to reach a fold is moved in and later ones are added. The move leaves
    // partial[t] spent, so the caller must reset it before counting on.
    const std::lock_guard<std::mutex> lock(mutex);
    std::optional<TrainingCounts>& sums = result.folds[foldOfWorker[t]];
    if (sums)
      sums->add(*partial[t]);
    else
      sums = std::move(*partial[t]);
  };
  const auto setUp = [&](std::size_t t) {
    try {
      partial[t].emplace();
    } catch (const std::bad_alloc&) {
      // The first worker's failure ends the run, because someone has to count the files.
      if (t == 0) throw;
      return false;  // a helper that cannot set up leaves its files to the others
    }
    return true;
  };
  const auto countOne = [&](std::size_t position, std::size_t t) {
    const std::size_t i = order[position];
    // A worker going from fold 0 to fold 1 adds its sums to fold 0 and starts again from zero;
    // without this, fold 0's pairs would be counted as fold 1's.
    if (foldOf[i] != foldOfWorker[t]) {
      handOver(t);
      *partial[t] = TrainingCounts{};
      foldOfWorker[t] = foldOf[i];
    }
    CountedStructure counted;
    std::string failure;
    // A file that cannot be loaded or read becomes an entry in `failures`, and the remaining files
    // are still counted.
    try {
      LoadOptions load;
      load.maxBytes = options.maxBytes;
      counted = countStructure(loadStructureFile(paths[i], load).text, options, *partial[t], paths[i]);
    } catch (const std::bad_alloc&) {
      failure = messages::kOutOfMemory;
    } catch (const std::exception& error) {
      failure = error.what();
    }
    // Loading and counting ran without the lock; it guards the shared records from here on.
    // wasCounted needs it too, as a vector<bool> packs neighbouring elements into the same word.
    const std::lock_guard<std::mutex> lock(mutex);
    if (!failure.empty())
      failures[i] = paths[i] + ": " + failure;
    else if (counted.residues == 0)
      skips[i] = paths[i] + ": " + counted.skippedBecause;
    else
      ++summary.structures, summary.residues += counted.residues,
          summary.atoms += static_cast<std::int64_t>(counted.atoms), wasCounted[i] = true;
    // Still under the lock, so progress calls come one at a time with rising numbers; a slow
    // callback holds up the other workers.
    const std::size_t count = ++done;
    if (progress) progress(count);
  };
  forEachItem(paths.size(), threads, countOne, setUp);
  // What each worker still holds belongs to its last fold. Workers that were never set up have
  // nothing to hand over. Resetting at once keeps the peak memory down.
  for (std::size_t t = 0; t < threads; ++t)
    if (partial[t]) handOver(t), partial[t].reset();
  for (auto& [index, text] : failures) summary.failures.push_back(text);
  for (auto& [index, text] : skips) summary.skipped.push_back(text);
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (wasCounted[i]) summary.counted.push_back(paths[i]);
  // With one fold its sums are the total, so they are moved rather than held twice.
  if (folds == 1) {
    if (result.folds[0]) result.total = std::move(*result.folds[0]);
    result.folds.clear();
    return result;
  }
  for (const std::optional<TrainingCounts>& fold : result.folds)
    if (fold) result.total.add(*fold);
  return result;
}

}  // namespace qv
