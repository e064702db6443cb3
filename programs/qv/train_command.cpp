// qv train: count tables from training structures.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "programs/qv/commands.hpp"
#include "scoring/input_list.hpp"
#include "training/count_file_writer.hpp"
#include "training/trainer.hpp"

namespace qv::tool {

namespace {

// Options of one training run. Parsing writes straight into the nested TrainingOptions, so a
// choice not given on the command line keeps the default set there.
struct TrainArguments {
  std::vector<std::string> inputs;
  std::string output;
  TrainingOptions options;
  bool plain = false;
  double pseudoCounts = 0.25;  // chosen with the size exponent (see data/README.md)
};

int train(TrainArguments& arguments) {
  const std::vector<std::string> paths = expandInputs(arguments.inputs, std::cin);
  if (paths.empty()) {
    std::fputs("qv train: no structure files given\n", stderr);
    return 1;
  }
  TrainingOptions options = arguments.options;
  double pseudoCounts = arguments.pseudoCounts;
  // A plain count starts again from default options, dropping choices such as --first-chain, and
  // keeps only the thread count. A size exponent of 0 weighs every structure as 1, since any
  // positive size to the power 0 is 1, and no pseudo-counts are added.
  if (arguments.plain) {
    const unsigned threads = options.threads;
    options = TrainingOptions{};
    options.sizeExponent = 0;
    options.threads = threads;
    pseudoCounts = 0;
  }
  // This comes after the plain reset, so a count of 0 is resolved in both cases.
  if (options.threads == 0) options.threads = std::max(1u, std::thread::hardware_concurrency());
  const bool terminal = isatty(STDERR_FILENO) != 0;
  TrainingSummary summary;
  const TrainingCounts counts = trainCounts(paths, options, summary, [&](std::size_t done) {
    // The line is rewritten in place at every 16th structure and at the last: 40 files report at
    // 16, 32 and 40. Nothing is drawn when standard error is not a terminal.
    if (terminal && (done % 16 == 0 || done == paths.size()))
      std::fprintf(stderr, "\rqv train: %zu / %zu structures", done, paths.size());
  });
  // Ends the progress line, so the messages below start on a line of their own.
  if (terminal) std::fputc('\n', stderr);
  // A structure that fails is named and left out; the run goes on with the rest.
  for (const std::string& failure : summary.failures)
    std::fprintf(stderr, "qv train: skipped %s\n", failure.c_str());
  // Checked before the folder is created or a table written, so a run that counted nothing leaves
  // existing tables as they were.
  if (summary.structures == 0) {
    std::fputs("qv train: no structure could be counted\n", stderr);
    return 1;
  }
  const std::filesystem::path folder(arguments.output);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const auto [basic, extended, orientation] = writeCountTables(folder, counts, pseudoCounts);
  // The divisors appear in the order extended, basic, orientation, and the last-bin fixes as
  // extended, then basic, which differs from the order writeCountTables returns them in. The casts
  // give %lld the exact type it needs.
  std::fprintf(stderr,
               "qv train: counted %zu structures (%lld residues, %lld atoms), skipped %zu, failed %zu; "
               "divisors %lld/%lld/%lld; last-bin fixes %zu/%zu\n",
               summary.structures, static_cast<long long>(summary.residues),
               static_cast<long long>(summary.atoms), summary.skipped, summary.failures.size(),
               static_cast<long long>(extended.divisor), static_cast<long long>(basic.divisor),
               static_cast<long long>(orientation.divisor), extended.lastBinFixes, basic.lastBinFixes);
  return 0;
}

}  // namespace

Action addTrainCommand(CLI::App& app) {
  // The options below refer to these fields and are filled during parsing, after this function has
  // returned; the returned action keeps them alive.
  auto arguments = std::make_shared<TrainArguments>();
  CLI::App* command =
      app.add_subcommand("train", "Write count tables (qv.dat, data.dat, scb.dat) from structures");
  command
      ->add_option("structures", arguments->inputs,
                   "Structure files (PDB, plain or gzip), folders, @list or -")
      ->required();
  command->add_option("-o,--output", arguments->output, "Folder to write the count tables to")->required();
  command->add_flag("--first-chain", arguments->options.firstChainOnly, "Count only each file's first chain");
  command->add_flag("--one-conformation", arguments->options.oneConformation,
                    "Keep the first of alternate locations, at full occupancy");
  command->add_option("--min-residues", arguments->options.minResidues,
                      "Skip structures with fewer residues");
  // With the default power of 1.5, a structure of 100 residues weighs 1 and one of 400 weighs 4 to
  // the power 1.5, which is 8.
  command->add_option(
      "--size-exponent", arguments->options.sizeExponent,
      "Weigh each structure by (residues / 100) to this power (default 1.5; 0: every pair once)");
  // At 0.25, a type pair with a total of 1000 has 250 more counts spread over its bins. Values
  // outside 0 to 1000 are refused while parsing.
  command
      ->add_option("--pseudo-counts", arguments->pseudoCounts,
                   "Shrink each atom type pair's distance bins toward the all-pairs shape: add lambda times "
                   "the pair's total, shared as all pairs share their counts (default 0.25; 0: none)")
      ->check(CLI::Range(0.0, 1000.0));
  command->add_flag("--plain", arguments->plain,
                    "Plain count: every pair of every whole structure once (overrides the other choices)");
  command->add_option("-j,--threads", arguments->options.threads, "Threads (default: all cores)");
  // Replaces whatever default TrainingOptions has, so that leaving out -j means all cores. Parsing
  // happens later, so a number given by the user still wins.
  arguments->options.threads = 0;
  return [arguments] { return train(*arguments); };
}

}  // namespace qv::tool
