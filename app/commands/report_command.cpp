// qv report: many models scored with both programs, written as one HTML page
// to read them by: a ranking, and per model the natives panel, the profile
// and a 3D view coloured by energy.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/input_list.hpp"
#include "cli/progress_bar.hpp"
#include "commands/commands.hpp"
#include "host/batch_threads.hpp"
#include "qv/error.hpp"
#include "qv/qv.hpp"
#include "report/packed_text.hpp"
#include "report/report_data.hpp"
#include "report/report_page.hpp"
#include "report/user_labels.hpp"
#include "writing/replaced_file.hpp"

namespace qv::tool {

namespace {

struct ReportArguments {
  std::vector<std::string> inputs;
  std::string output;
  std::optional<std::string> data;
  std::string labels;  // the user's columns for the ranking; empty: none
  std::string confidence = "none";
  std::size_t threads = 0;
  std::size_t window = kDefaultWindow;
  std::uint64_t maxBytes = kDefaultMaxBytes;
  bool quiet = false;
};

// The profile and the packed structure of one scored model, made from the
// same reading of its file as its score; a structure that cannot be written
// for the 3D view leaves it without one.
void addDetails(ReportModel& model, ProfiledModel& made) {
  const Score& score = model.score;
  Profile& profile = made.profile();
  try {
    model.split = made.splitResidues();
    // Each atom's B-factor is the number of its profile row (1 for the
    // first, 0 for none), by which the page colours and finds it: keys of
    // chain and number repeat (copies of a chain, a residue split by
    // another), rows do not.
    std::vector<double> rows;
    for (std::size_t i = 0; i < profile.residues.size(); ++i) rows.push_back(static_cast<double>(i + 1));
    model.structure = base64(gzipText(made.structureText(rows, StructureFormat::pdb)));
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qv report: %s: no 3D view: %s\n", score.path.c_str(), error.what());
  }
  model.profile = std::move(profile);
}

std::string utcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

// The user's columns, read before the models are scored: a file that
// cannot be used stops the run before its work.
std::optional<UserLabels> userLabels(const ReportArguments& arguments,
                                     const std::vector<std::string>& paths) {
  if (arguments.labels.empty()) return std::nullopt;
  std::ifstream in(arguments.labels, std::ios::binary);
  if (!in) throw InputError("cannot read the label file " + arguments.labels);
  UserLabels labels = readUserLabels(in, paths);
  if (!labels.unmatched.empty())
    std::fprintf(stderr, "qv report: %s names %zu model%s not on the page (the first: %s)\n",
                 arguments.labels.c_str(), labels.unmatched.size(), labels.unmatched.size() == 1 ? "" : "s",
                 labels.unmatched.front().c_str());
  return labels;
}

// Each file read once: its score, profile and structure made together, on
// the same threads, each taking the next model.
std::vector<ReportModel> reportModels(const Tables& tables, const std::vector<std::string>& paths,
                                      const ReportArguments& arguments) {
  const std::size_t threads = arguments.threads != 0 ? arguments.threads : defaultThreads();
  ProgressBar progress(paths.size(), ProgressBar::wanted(arguments.quiet, arguments.output == "/dev/stdout"));
  std::vector<ReportModel> models(paths.size());
  std::atomic<std::size_t> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  tables.scoreAndProfileEach(
      paths,
      [&](std::size_t index, ScoredModel& made) {
        ReportModel& model = models[index];
        model.score = std::move(made.score);
        if (made.profiled) {
          model.profileProgram = made.profiledProgram;
          addDetails(model, *made.profiled);
        }
        // The calling thread alone draws: the bar is not for many at once.
        if (std::this_thread::get_id() == caller)
          progress.update(++done);
        else
          ++done;
      },
      threads, profileOptions(arguments.maxBytes, arguments.window, arguments.confidence));
  progress.update(models.size());
  progress.finish();
  return models;
}

// What the page says of how it was made: the tables, the window, when, the
// user's columns and the 3D viewer, or why it has none.
ReportSource reportSource(const Tables& tables, const ReportArguments& arguments,
                          const std::optional<UserLabels>& labels,
                          const std::optional<ViewerScript>& viewer) {
  ReportSource source;
  source.tables = &tables;
  source.window = arguments.window;
  source.confidence = arguments.confidence != "none";
  source.created = utcNow();
  if (labels) source.labels = &*labels;
  if (viewer) {
    source.viewerVersion = viewer->version.empty() ? "(version not known)" : viewer->version;
  } else {
    source.viewerNote =
        "This qv was built without its 3D viewer (3Dmol.js, installed as share/qv/3Dmol-min.js), so the page "
        "has no 3D view; the ranking, the natives panels and the profiles are all here.";
    std::fputs("qv report: no 3D viewer found (3Dmol-min.js); the page is written without 3D\n", stderr);
  }
  return source;
}

int runReport(const ReportArguments& arguments) {
  const std::vector<std::string> paths = expandInputs(arguments.inputs);
  if (paths.empty()) {
    std::fputs("qv report: no structure files given or found\n", stderr);
    return 1;
  }
  const std::optional<UserLabels> labels = userLabels(arguments, paths);
  const Tables tables = Tables::search(Program::both, arguments.data);
  if (!tables.residueNormsNote().empty())
    std::fprintf(stderr, "qv report: residues coloured by energy, not local_z: %s\n",
                 tables.residueNormsNote().c_str());
  const std::vector<ReportModel> models = reportModels(tables, paths, arguments);
  const std::optional<ViewerScript> viewer = findViewerScript();
  const std::string page =
      reportPage(reportJson(models, reportSource(tables, arguments, labels, viewer)), viewer);
  writeOutputFile(arguments.output, page);

  std::size_t failedModels = 0;
  for (const ReportModel& m : models) {
    failedModels += !m.score.ok;
    if (!m.score.confidenceNote.empty() && !arguments.quiet)
      std::fprintf(stderr, "qv report: %s: %s\n", m.score.path.c_str(), m.score.confidenceNote.c_str());
  }
  if (!arguments.quiet) {
    std::vector<std::string> details = {std::to_string(models.size()) +
                                        (models.size() == 1 ? " model" : " models")};
    if (failedModels != 0) details.push_back(std::to_string(failedModels) + " without a score");
    std::fputs(wroteLine(arguments.output, details, page.size()).c_str(), stderr);
  }
  if (failedModels != 0)
    std::fprintf(stderr, "qv report: %zu of %zu models could not be scored; the page lists them\n",
                 failedModels, models.size());
  return failedModels == 0 ? 0 : 1;
}

}  // namespace

Action addReportCommand(CLI::App& app) {
  auto arguments = std::make_shared<ReportArguments>();
  CLI::App* command = app.add_subcommand(
      "report", "Score models with both programs and write one self-contained HTML page to read them by");
  addInputsOption(*command, arguments->inputs);
  command->add_option("-o,--output", arguments->output, "The HTML file to write")->required();
  addDataOption(*command, arguments->data);
  addThreadsOption(*command, arguments->threads);
  command
      ->add_option("--window", arguments->window,
                   "Residues in the running mean of local_z that colours the 3D view and ranks the strained "
                   "residues (default: " +
                       std::to_string(kDefaultWindow) +
                       "; an even W is taken as W+1, so that the window centres on its residue)")
      ->check(wholeNumber<std::size_t>(1));
  command->add_option("--labels", arguments->labels,
                      "A tab-separated file whose columns (TM-score from a benchmark, say) the ranking shows "
                      "beside the scores: a header, and a 'model' column naming each model by its path or "
                      "an end of it (AlphaFold2/T1104.pdb.gz)");
  command
      ->add_option("--confidence", arguments->confidence,
                   "Read each model's predicted confidence (pLDDT) from its B-factors ('b-factor', as qv "
                   "score does): the ranking shows its mean and calQVSCB4_zconf and ranks by zconf, and the "
                   "profile draws each residue's confidence below local_z (default: none)")
      ->check(CLI::IsMember({"none", "b-factor"}));
  addMaxSizeOption(*command, arguments->maxBytes);
  command->add_flag("-q,--quiet", arguments->quiet,
                    "No progress bar on a terminal, no line at the end on the page written, nor on "
                    "B-factors that are no confidence");
  command->footer(
      "Example: qv report models/ -o report.html\n"
      "The page opens offline in any browser. The exit status is 1 when any model could not be scored\n"
      "(the page lists it), 2 on a usage error.");
  return [arguments] { return runReport(*arguments); };
}

}  // namespace qv::tool
