// qv score: scores many structure files with both programs on all cores and
// writes one row per structure, in input order, as soon as it is done.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "programs/qv/commands.hpp"
#include "programs/qv/progress_bar.hpp"
#include "programs/qv/score_rows.hpp"
#include "scoring/batch_scoring.hpp"
#include "scoring/input_list.hpp"
#include "scoring/table_search.hpp"

namespace qv::tool {

namespace {

// Options of one score run. A thread count of 0 means all cores, and an empty shard means the
// whole list.
struct ScoreArguments {
  std::vector<std::string> inputs;
  std::optional<std::filesystem::path> data;
  std::size_t threads = 0;
  bool json = false;
  bool allModels = false;
  std::string program = "both";
  std::string shard;
  bool quiet = false;
};

int runScore(const ScoreArguments& arguments) {
  std::vector<std::string> paths = expandInputs(arguments.inputs, std::cin);
  // The slice is taken after folders and lists are expanded. Runs that share out the work by shard
  // therefore need the same inputs in the same order, or files are missed or scored twice.
  if (!arguments.shard.empty()) {
    const auto [begin, end] = shardRange(paths.size(), parseShard(arguments.shard));
    paths = std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(begin),
                                     paths.begin() + static_cast<std::ptrdiff_t>(end));
  }
  BatchOptions options;
  // Each program is switched off only by the other's name, so both leaves the two of them on. The
  // option check has already refused other words.
  options.score.basic = arguments.program != "calQVSCB4";
  options.score.extended = arguments.program != "calQV";
  options.score.allModels = arguments.allModels;
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  options.threads =
      arguments.threads != 0 ? arguments.threads : std::max(1u, std::thread::hardware_concurrency());
  // Loading comes before the header, so tables that cannot be loaded leave standard output empty.
  const TableSet tables = loadSearchedTables(arguments.data, options.score.basic, options.score.extended);

  // JSON rows name their own fields and need no header.
  if (!arguments.json) std::fputs(tsvHeader(options.score).c_str(), stdout);
  ProgressBar progress(paths.size(), !arguments.quiet && ::isatty(STDERR_FILENO) == 1);
  bool allScored = true;
  scoreBatch(tables, paths, options, [&](std::size_t index, std::vector<ModelScores>& rows) {
    // One file can give several rows when all models are scored, while index counts files. The
    // progress bar therefore advances by file, not by row.
    for (const ModelScores& row : rows) {
      const std::string line = arguments.json ? jsonRow(paths[index], row, options.score)
                                              : tsvRow(paths[index], row, options.score);
      std::fputs(line.c_str(), stdout);
      // One failed row keeps this false for the rest of the run; later rows are still written.
      allScored = allScored && row.ok();
    }
    // Flushing after each file lets a reader at the other end of a pipe see its rows at once.
    std::fflush(stdout);
    progress.update(index + 1);
  });
  progress.finish();
  // ferror remembers a write that failed earlier in the run, which the last fflush alone might not
  // show.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("qv: unable to write the results to standard output\n", stderr);
    return 1;
  }
  // Status 1 can come with complete output: it also says that at least one row is marked failed.
  return allScored ? 0 : 1;
}

}  // namespace

Action addScoreCommand(CLI::App& app) {
  // Shared with the returned action, because parsing fills these fields after this function has
  // ended.
  auto arguments = std::make_shared<ScoreArguments>();
  CLI::App* command = app.add_subcommand(
      "score", "Score structure files (PDB or mmCIF, plain or gzip) with calQV and calQVSCB4, one row each");
  command
      ->add_option("inputs", arguments->inputs,
                   "Structure files, directories (searched recursively), @LIST files of paths, or - for "
                   "paths on standard input")
      ->required();
  command->add_option(
      "--data", arguments->data,
      "Folder of the count tables (else QV_DATA, the installed tables, the working directory)");
  // An explicit 0 is refused, so 0 can only be the default, meaning all cores.
  command->add_option("-j,--threads", arguments->threads, "Threads (default: all cores)")
      ->check(CLI::PositiveNumber);
  command->add_flag("--json", arguments->json, "Write JSON Lines instead of tab-separated values");
  command->add_flag(
      "--all-models", arguments->allModels,
      "Score every model of a file as a row of its own (default: the first, as the scorers do)");
  command->add_option("--program", arguments->program, "Which programs to run")
      ->check(CLI::IsMember({"both", "calQV", "calQVSCB4"}));
  command
      ->add_option("--shard", arguments->shard,
                   "Score only slice K of N equal slices of the input list, e.g. 3/10 (K from 1 to N)")
      ->check([](const std::string& text) {
        // A validator accepts with an empty string and refuses with a message. Parsing the shard
        // here reports a bad one as a usage error, before any input is expanded.
        try {
          parseShard(text);
          return std::string();
        } catch (const std::invalid_argument& error) {
          return std::string(error.what());
        }
      });
  command->add_flag("-q,--quiet", arguments->quiet, "No progress bar on a terminal");
  return [arguments] { return runScore(*arguments); };
}

}  // namespace qv::tool
