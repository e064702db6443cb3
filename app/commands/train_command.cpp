// qv train: count tables from training structures.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "cli/input_list.hpp"
#include "cli/progress_bar.hpp"
#include "commands/commands.hpp"
#include "training/count_file_writer.hpp"
#include "training/folder_lock.hpp"
#include "training/memory_table_set.hpp"
#include "training/native_writer.hpp"
#include "training/table_set_writer.hpp"
#include "training/trainer.hpp"

namespace qv::tool {

namespace {

struct TrainArguments {
  std::vector<std::string> inputs;
  std::string output;
  TrainingOptions options;
  bool plain = false;
  bool quiet = false;
  double pseudoCounts = 0.25;  // chosen with the size exponent (see data/README.md)
  bool inSampleNatives = false;
  std::size_t folds = kDefaultNativeFolds;
  NativeUnits nativeUnits = NativeUnits::Entries;
};

int train(TrainArguments& arguments) {
  const std::vector<std::string> paths = expandInputs(arguments.inputs, std::cin);
  if (paths.empty()) {
    std::fputs("qv train: no structure files given\n", stderr);
    return 1;
  }
  // Counted twice, a structure's pairs would weigh double, and natives.tsv
  // would list it twice, which its reader refuses.
  std::set<std::string> given;
  for (const std::string& path : paths)
    if (!given.insert(path).second) {
      std::fprintf(stderr, "qv train: %s is given twice\n", path.c_str());
      return 1;
    }
  TrainingOptions options = arguments.options;
  double pseudoCounts = arguments.pseudoCounts;
  if (arguments.plain) {
    const TrainingOptions chosen = options;
    options = TrainingOptions{};
    options.sizeExponent = 0;
    options.threads = chosen.threads;
    options.maxBytes = chosen.maxBytes;
    pseudoCounts = 0;
  }
  if (options.threads == 0) options.threads = static_cast<unsigned>(defaultThreads());
  // Held until the natives are written beside the tables.
  const FolderLock lock(arguments.output);
  if (!lock.unlockedBecause().empty())
    std::fprintf(
        stderr, "qv train: %s cannot be locked (%s): another qv train into it at once would not be stopped\n",
        arguments.output.c_str(), lock.unlockedBecause().c_str());
  else
    // Holding the lock, no run that could still be writing them is in progress.
    removeStaleTemporaries(arguments.output, {kNativesFile, kNativesFitFile, kResiduesFile});
  TrainingSummary summary;
  NativeScoring scoring;
  scoring.units = arguments.nativeUnits;
  // No more folds than files: a fold's sums are tens of megabytes.
  if (!arguments.inSampleNatives) scoring.folds = std::min(arguments.folds, paths.size());
  FoldedCounts counts;
  {
    ProgressBar progress(paths.size(), ProgressBar::wanted(arguments.quiet));
    const std::vector<std::size_t> foldOf = assignFolds(paths, std::max<std::size_t>(scoring.folds, 1));
    counts = trainFoldedCounts(paths, foldOf, std::max<std::size_t>(scoring.folds, 1), options, summary,
                               [&](std::size_t done) { progress.update(done); });
    // The natives are the counted files, in order, with their folds.
    for (std::size_t i = 0, k = 0; i < paths.size() && k < summary.counted.size(); ++i)
      if (paths[i] == summary.counted[k]) scoring.foldOf.push_back(foldOf[i]), ++k;
  }
  for (const std::string& skip : summary.skipped)
    std::fprintf(stderr, "qv train: skipped %s\n", skip.c_str());
  for (const std::string& failure : summary.failures)
    std::fprintf(stderr, "qv train: failed %s\n", failure.c_str());
  if (summary.structures == 0) {
    std::fputs("qv train: no structure could be counted\n", stderr);
    return 1;
  }
  if (scoring.folds != 0) {
    const std::size_t fewest = smallestComplement(scoring);
    if (fewest < kMinComplementStructures) {
      std::fprintf(stderr,
                   "qv train: natives scored in sample: too few structures to score them out of sample (a "
                   "fold's complement holds %zu, fewer than %zu)\n",
                   fewest, kMinComplementStructures);
      scoring.folds = 0;
    }
  }
  const FittedTables fitted = fitCountTables(counts.total, pseudoCounts);
  scoring.foldTables = [&](std::size_t fold) {
    return tableSetInMemory(counts.complement(fold), pseudoCounts);
  };
  std::fprintf(stderr,
               "qv train: counted %zu structures (%lld residues, %lld atoms), skipped %zu, failed %zu; "
               "divisors %lld/%lld/%lld; last-bin fixes %zu/%zu\n",
               summary.structures, static_cast<long long>(summary.residues),
               static_cast<long long>(summary.atoms), summary.skipped.size(), summary.failures.size(),
               static_cast<long long>(fitted.extended.divisor), static_cast<long long>(fitted.basic.divisor),
               static_cast<long long>(fitted.orientation.divisor), fitted.extended.lastBinFixes,
               fitted.basic.lastBinFixes);
  // The natives are scored before anything is written, with the tables about
  // to be written made in memory: a run that cannot score them leaves the
  // folder as it was, never new tables without their natives.
  std::vector<std::string> unscored;
  std::vector<std::pair<std::string, std::string>> companionFiles;
  std::size_t nativeCount = 0;
  {
    const TableSet written = tableSetInMemory(fitted);
    ProgressBar progress(summary.counted.size(), ProgressBar::wanted(arguments.quiet));
    std::vector<NativeResidueScores> residues(summary.counted.size());
    scoring.alsoScore = [&](const TableSet& used, const std::vector<std::size_t>& chosen) {
      scoreNativeResidues(used, summary.counted, chosen, options.threads, options.maxBytes, residues);
    };
    const std::vector<NativeEntry> natives =
        scoreNatives(written, summary.counted, scoring, options.threads, options.maxBytes, unscored,
                     [&](std::size_t done) { progress.update(done); });
    companionFiles = nativeFiles(natives, residues, written.digests, scoring);
    nativeCount = natives.size();
  }
  writeTableSet(arguments.output, {fitted.extended.cells, fitted.basic.cells, fitted.orientation.cells},
                companionFiles);
  for (const std::string& failure : unscored)
    std::fprintf(stderr, "qv train: not in %s: %s\n", kNativesFile, failure.c_str());
  if (!arguments.quiet) {
    std::uintmax_t bytes = 0;
    std::error_code ignored;
    for (const std::string& table : tableNames(Program::both)) {
      const std::uintmax_t size =
          std::filesystem::file_size(std::filesystem::path(arguments.output) / table, ignored);
      if (!ignored) bytes += size;
    }
    for (const auto& [name, text] : companionFiles) bytes += text.size();
    std::fputs(wroteLine(std::to_string(3 + companionFiles.size()) + " files into " + arguments.output,
                         {std::to_string(summary.structures) + " structures counted",
                          std::to_string(nativeCount) + " natives"},
                         bytes)
                   .c_str(),
               stderr);
  }
  return 0;
}

}  // namespace

Action addTrainCommand(CLI::App& app) {
  auto arguments = std::make_shared<TrainArguments>();
  CLI::App* command = app.add_subcommand(
      "train",
      "Write count tables (qv.dat, data.dat, scb.dat) and their natives (natives.tsv) from structures");
  command
      ->add_option("structures", arguments->inputs,
                   "Structure files (PDB or mmCIF, plain or gzip), folders, @list or -")
      ->required();
  command->add_option("-o,--output", arguments->output, "Folder to write the count tables to")->required();
  command->add_flag("--first-chain", arguments->options.firstChainOnly, "Count only each file's first chain");
  command->add_flag("--one-conformation", arguments->options.oneConformation,
                    "Keep the first of alternate locations, at full occupancy");
  command->add_option("--min-residues", arguments->options.minResidues, "Skip structures with fewer residues")
      ->check(wholeNumber<std::int32_t>(0));
  command
      ->add_option("--size-exponent", arguments->options.sizeExponent,
                   "Weigh each structure by (residues / 100) to this power (0: every pair once)")
      ->check(CLI::Range(0.0, kMaxSizeExponent))
      ->capture_default_str();
  command
      ->add_option("--pseudo-counts", arguments->pseudoCounts,
                   "Shrink each atom type pair's distance bins toward the all-pairs shape: add lambda times "
                   "the pair's total, shared as all pairs share their counts (0: none)")
      ->check(CLI::Range(0.0, 1000.0))
      ->capture_default_str();
  command->add_flag("--in-sample-natives", arguments->inSampleNatives,
                    "Score the natives with the tables written (their own pairs counted) rather than out of "
                    "sample");
  command
      ->add_option(
          "--folds", arguments->folds,
          "Natives out of sample: folds of the input files (by size, largest first, the i-th in fold i mod "
          "K); each is scored with the tables of the others")
      ->check(CLI::Range(std::size_t{2}, std::size_t{1000}))
      ->capture_default_str();
  command
      ->add_option("--natives-from", arguments->nativeUnits,
                   "What of each counted structure is a native: entries, chains or both")
      ->transform(CLI::CheckedTransformer(std::map<std::string, NativeUnits>{
          {"entries", NativeUnits::Entries}, {"chains", NativeUnits::Chains}, {"both", NativeUnits::Both}}))
      ->capture_default_str();
  command->add_flag("--plain", arguments->plain,
                    "Plain count: every pair of every whole structure once (overrides the other choices)");
  addThreadsOption(*command, arguments->options.threads);
  addMaxSizeOption(*command, arguments->options.maxBytes);
  command->add_flag("-q,--quiet", arguments->quiet,
                    "No progress bar on a terminal, no line on what was written");
  arguments->options.threads = 0;
  return [arguments] { return train(*arguments); };
}

}  // namespace qv::tool
