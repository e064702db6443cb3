// qv train: count tables from training structures.
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "cli/input_list.hpp"
#include "cli/progress_bar.hpp"
#include "commands/commands.hpp"
#include "host/batch_threads.hpp"
#include "training/table_set_training.hpp"

namespace qv::tool {

namespace {

// Options are bound straight to these fields, those inside `options` included. train copies them
// into a TableSetTraining, where --plain can override them without changing what was parsed.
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

// Settles the input list and options, then hands over to trainTableSet, which reports back through
// the event callbacks. Returns 1 when there is no input, a path is repeated or nothing could be
// counted. Skipped or failed structures are named on standard error but do not change the result
// as long as one was counted.
int train(TrainArguments& arguments) {
  TableSetTraining training;
  training.paths = expandInputs(arguments.inputs);
  if (training.paths.empty()) {
    std::fputs("qv train: no structure files given\n", stderr);
    return 1;
  }
  // Counted twice, a structure's pairs would weigh double, and natives.tsv
  // would list it twice, which its reader refuses.
  std::set<std::string> given;
  // insert reports false for a path already in the set. The first repeat ends the run before
  // anything is counted or written.
  for (const std::string& path : training.paths)
    if (!given.insert(path).second) {
      std::fprintf(stderr, "qv train: %s is given twice\n", path.c_str());
      return 1;
    }
  training.options = arguments.options;
  training.pseudoCounts = arguments.pseudoCounts;
  if (arguments.plain) {
    // Copied before the reset, which would wipe the two values carried over below.
    const TrainingOptions chosen = training.options;
    // Everything that shapes the count goes back to its default; threads and the size limit are
    // kept as limits of the run. For example, --plain --size-exponent 0.5 with 4 threads trains
    // with exponent 0, no pseudo-counts and still 4 threads.
    training.options = TrainingOptions{};
    training.options.sizeExponent = 0;
    training.options.threads = chosen.threads;
    training.options.maxBytes = chosen.maxBytes;
    training.pseudoCounts = 0;
  }
  // Has to follow the --plain block, which can carry a 0 back in from the chosen options.
  if (training.options.threads == 0) training.options.threads = static_cast<unsigned>(defaultThreads());
  // 0 folds stands for scoring in sample. It cannot come from --folds, whose range starts at 2.
  training.folds = arguments.inSampleNatives ? 0 : arguments.folds;
  training.nativeUnits = arguments.nativeUnits;

  const bool drawn = ProgressBar::wanted(arguments.quiet);
  // An optional, because two bars follow each other: one over the listed paths while counting,
  // another over the counted structures while natives are scored. Resetting it ends the first
  // before other lines are printed.
  std::optional<ProgressBar> progress(std::in_place, training.paths.size(), drawn);
  TrainingEvents events;
  // The callbacks capture locals by reference, which holds because they are used by the
  // trainTableSet call inside this function. This one only warns; the run goes on without the
  // lock.
  events.unlocked = [&](const std::string& why) {
    std::fprintf(
        stderr, "qv train: %s cannot be locked (%s): another qv train into it at once would not be stopped\n",
        arguments.output.c_str(), why.c_str());
  };
  events.counting = [&](std::size_t done) { progress->update(done); };
  // Comes between the two phases: it closes the counting bar, reports what was skipped, failed and
  // counted, then opens the bar for the natives.
  events.counted = [&](const TrainedTableSet& counted) {
    progress.reset();
    const TrainingSummary& summary = counted.summary;
    // A listed path may hold a NUL byte: shown as \0, the line is said whole.
    const auto say = [](const char* what, const std::string& text) {
      std::string shown;
      for (const char c : text) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
      std::fprintf(stderr, "qv train: %s %s\n", what, shown.c_str());
    };
    for (const std::string& skip : summary.skipped) say("skipped", skip);
    for (const std::string& failure : summary.failures) say("failed", failure);
    // Leaves `progress` empty. The scoring callback dereferences it, so it may run only after the
    // emplace at the end of this callback.
    if (summary.structures == 0) return;
    // Set when the folds were too small to use, and holds the size of the complement. Ten
    // structures in 5 folds, for instance, leave 8 to count from for each fold.
    if (counted.inSampleForFewest)
      std::fprintf(stderr,
                   "qv train: natives scored in sample: too few structures to score them out of sample (a "
                   "fold's complement holds %zu, fewer than %zu)\n",
                   *counted.inSampleForFewest, kMinComplementStructures);
    const FittedTables& fitted = counted.fitted;
    std::fprintf(
        stderr,
        "qv train: counted %zu structures (%lld residues, %lld atoms), skipped %zu, failed %zu; "
        "divisors %lld/%lld/%lld; last-bin fixes %zu/%zu\n",
        summary.structures, static_cast<long long>(summary.residues), static_cast<long long>(summary.atoms),
        summary.skipped.size(), summary.failures.size(), static_cast<long long>(fitted.extended.divisor),
        static_cast<long long>(fitted.basic.divisor), static_cast<long long>(fitted.orientation.divisor),
        fitted.extended.lastBinFixes, fitted.basic.lastBinFixes);
    // Sized by the structures counted, since skipped and failed ones have no native to score.
    progress.emplace(summary.counted.size(), drawn);
  };
  events.scoring = [&](std::size_t done) { progress->update(done); };

  const TrainedTableSet trained = trainTableSet(arguments.output, training, events);
  // Closes the second bar before the closing lines; on an already empty optional it does nothing.
  progress.reset();
  if (trained.summary.structures == 0) {
    std::fputs("qv train: no structure could be counted\n", stderr);
    return 1;
  }
  // A native that could not be scored is left out of the natives file and named here. The run
  // still counts as a success.
  for (const std::string& failure : trained.unscored)
    std::fprintf(stderr, "qv train: not in %s: %s\n", kNativesFile, failure.c_str());
  if (!arguments.quiet)
    std::fputs(wroteLine(std::to_string(trained.filesWritten) + " files into " + arguments.output,
                         {std::to_string(trained.summary.structures) + " structures counted",
                          std::to_string(trained.natives) + " natives"},
                         trained.bytesWritten)
                   .c_str(),
               stderr);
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
  // With exponent 0.5 a structure of 400 residues weighs (400 / 100)^0.5 = 2 and one of 100 weighs
  // 1; with 0 both weigh 1.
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
  // Dealing by size spreads large and small structures over the folds: with K = 5 the sixth
  // largest joins the largest. At least 2 are needed, as a single fold would leave no others to
  // score it with.
  command
      ->add_option(
          "--folds", arguments->folds,
          "Natives out of sample: folds of the input files (by size, largest first, the i-th in fold i mod "
          "K); each is scored with the tables of the others")
      ->check(CLI::Range(std::size_t{2}, std::size_t{1000}))
      ->capture_default_str();
  // The transformer replaces the word by its enum value before it is bound and refuses words
  // outside the map.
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
  // Runs while the options are being set up, before parsing, so a count given by the user still
  // replaces it. The 0 is what train turns into defaultThreads().
  arguments->options.threads = 0;
  return [arguments] { return train(*arguments); };
}

}  // namespace qv::tool
