// qv score: scores many structure files with both programs on all cores and
// writes one row per structure, in input order, as soon as it is done.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/input_list.hpp"
#include "cli/progress_bar.hpp"
#include "cli/score_rows.hpp"
#include "commands/commands.hpp"

namespace qv::tool {

namespace {

// The command line fills this: addScoreCommand binds options to these fields, and runScore reads
// them once parsing is over. An initial value stands when its option is not given.
struct ScoreArguments {
  std::vector<std::string> inputs;
  std::optional<std::string> data;
  std::size_t threads = 0;
  bool json = false;
  bool allModels = false;
  std::string program = "both";
  std::string shard;
  bool quiet = false;
  // Taken from the library's own default, so the command and Options cannot drift apart.
  std::uint64_t maxBytes = Options{}.maxBytes;
  std::string confidence = "none";
};

// Writes `text` on standard output now; a failed write (a closed pipe, a
// full disk) ends the run at once instead of after the whole batch.
void writeOut(const std::string& text) {
  // The flush is part of the test: fwrite may only fill the buffer, and a full disk or closed pipe
  // would then show up much later. Empty text passes the first half (0 of 0 bytes) and is just a
  // flush.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw OutputError("unable to write the results to standard output (" + std::string(std::strerror(errno)) +
                      ")");
}

// Returns 0 when every row is ok, 1 when some row failed, and kRunFailed without input.
// Exceptions, such as writeOut's OutputError, go up to runReporting in the command's action.
int runScore(const ScoreArguments& arguments) {
  std::vector<std::string> paths = expandInputs(arguments.inputs);
  if (paths.empty()) {
    std::fputs("qv score: no structure files given or found\n", stderr);
    return kRunFailed;
  }
  // The slice is cut from the expanded list, not from the arguments, so processes that share a
  // batch need the same list in the same order for their slices to fit together. An empty string
  // means the whole list.
  if (!arguments.shard.empty()) {
    const auto [begin, end] = shardRange(paths.size(), parseShard(arguments.shard));
    // The range is copied into a new vector before the assignment replaces `paths`, so the
    // iterators stay valid while they are read.
    paths = std::vector<std::string>(paths.begin() + static_cast<std::ptrdiff_t>(begin),
                                     paths.begin() + static_cast<std::ptrdiff_t>(end));
  }
  Options options;
  options.program = *programNamed(arguments.program);
  options.allModels = arguments.allModels;
  options.maxBytes = arguments.maxBytes;
  // Dereferenced without a test, so the name must be a known one. The option's IsMember check
  // admits none and b-factor; a word added there must be known to confidenceNamed too.
  options.confidence = *confidenceNamed(arguments.confidence);
  // One flag for the header and the rows: the two must agree on the extra columns.
  const bool confidence = options.confidence != Confidence::none;
  // Done before the header is written, so a search that throws leaves standard output empty.
  const Tables tables = Tables::search(options.program, arguments.data);
  if (!tables.nativesNote().empty())
    std::fprintf(stderr, "qv score: z left empty: %s\n", tables.nativesNote().c_str());
  const bool progressWanted = ProgressBar::wanted(arguments.quiet);
  if (progressWanted)
    std::fprintf(stderr, "qv score: count tables from %s (%s), fingerprint %s\n", tables.folder().c_str(),
                 tables.foundAs().c_str(), tables.fingerprint().c_str());

  // JSON Lines carry no header. For the table it goes out before any scoring, so a closed pipe is
  // noticed before the long work starts.
  if (!arguments.json) writeOut(tsvHeader(options.program, confidence));
  ProgressBar progress(paths.size(), progressWanted);
  std::size_t rows = 0, failed = 0;
  tables.scoreEach(
      paths,
      [&](std::size_t index, std::vector<Score>& scores) {
        // A file's rows are gathered and written in one go: with --all-models a path can bring
        // several scores, and they leave together with a single flush.
        std::string lines;
        for (const Score& score : scores) {
          lines += arguments.json ? jsonRow(score, options.program, confidence)
                                  : tsvRow(score, options.program, confidence);
          // The row says it too; a log of the batch should not hide it.
          if (!score.confidenceNote.empty() && !arguments.quiet)
            std::fprintf(stderr, "qv score: %s (model %d): %s\n", score.path.c_str(), score.model,
                         score.confidenceNote.c_str());
          // Counts rows, not files. Three files of two models each with one bad model end as "1 of
          // 6 models".
          ++rows;
          failed += score.ok ? 0 : 1;
        }
        writeOut(lines);
        // index + 1 is the number of files done because the calls come in input order.
        progress.update(index + 1);
        return true;
      },
      arguments.threads, options);
  progress.finish();
  // Said whether or not standard error is a terminal: a batch's log is where
  // a failed structure is looked for.
  if (failed != 0 && !arguments.quiet)
    std::fprintf(stderr, "qv: %zu of %zu %s could not be scored; see the status column\n", failed, rows,
                 arguments.allModels ? "models" : "structures");
  return failed == 0 ? 0 : 1;
}

}  // namespace

// CLI11 keeps references to the bound fields and writes to them when it parses, after this
// function has returned. The arguments therefore live on the heap, and the returned action holds a
// share of them.
Action addScoreCommand(CLI::App& app) {
  auto arguments = std::make_shared<ScoreArguments>();
  CLI::App* command = app.add_subcommand(
      "score", "Score structure files (PDB or mmCIF, plain or gzip) with calQV and calQVSCB4, one row each");
  addInputsOption(*command, arguments->inputs);
  addDataOption(*command, arguments->data);
  addThreadsOption(*command, arguments->threads);
  command->add_flag("--json", arguments->json, "Write JSON Lines instead of tab-separated values");
  command->add_flag(
      "--all-models", arguments->allModels,
      "Score every model of a file as a row of its own (default: the first, as the scorers do)");
  addProgramOption(*command, arguments->program, "Which programs to run",
                   {Program::both, Program::calQV, Program::calQVSCB4});
  // A CLI11 check accepts by returning an empty string and refuses with a message, so parseShard's
  // exception is turned into text. A malformed shard thus stops at parsing, before any file or
  // table is touched; runScore parses the text again for its value.
  command
      ->add_option("--shard", arguments->shard,
                   "Score only slice K of N equal slices of the input list, e.g. 3/10 (K from 1 to N)")
      ->check([](const std::string& text) {
        try {
          parseShard(text);
          return std::string();
        } catch (const Error& error) {
          return std::string(error.what());
        }
      });
  command->add_flag("-q,--quiet", arguments->quiet,
                    "No progress bar on a terminal, no line on how many structures failed");
  addMaxSizeOption(*command, arguments->maxBytes);
  command
      ->add_option("--confidence", arguments->confidence,
                   "Read each model's predicted confidence (pLDDT) from its B-factors ('b-factor'): adds "
                   "the model's mean confidence and each program's zconf (default: none)")
      ->check(CLI::IsMember({"none", "b-factor"}));
  command->footer(
      "Example: qv score -j 8 models/ > scores.tsv\n"
      "         qv score --json --program calQVSCB4 @list.txt | head\n"
      "Rows are tab-separated (or JSON Lines) in input order. Exit status: 0 when every row is ok; 1 when\n"
      "every row was written and some say their structure failed; 2 on a usage error; 3 when the run\n"
      "failed (no tables, an unreadable list, a failed write) and rows are missing.");
  return [arguments] { return runReporting([&] { return runScore(*arguments); }, kRunFailed); };
}

}  // namespace qv::tool
