// qv eval: decoy discrimination of the count tables on labelled model sets.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "cli/progress_bar.hpp"
#include "commands/commands.hpp"
#include "evaluation/decoy_evaluation.hpp"
#include "evaluation/figure_table.hpp"
#include "evaluation/labelled_scores.hpp"
#include "host/input_file.hpp"
#include "plots/decoy_plots.hpp"
#include "writing/replaced_file.hpp"

namespace qv::tool {

namespace {

// Measures how well the energies of both programs tell good models from bad ones, given a label
// for each model. addEvalCommand binds the command line to an EvalArguments and hands back an
// action that calls eval once parsing is done. eval reads the labels, scores the labelled models,
// evaluates each program's energies against the labels and prints the table, then lets
// drawPictures add the SVG files when a folder was given. Models, paths and energies are matched
// by position throughout, so none of these lists may be reordered or filtered alone.
struct EvalArguments {
  std::string labels;
  std::string models;
  std::optional<std::string> data;
  std::string labelColumn;
  std::size_t threads = 0;
  std::uint64_t maxBytes = Options{}.maxBytes;
  std::string svgFolder;
  std::string rankBy = "total";
  bool nativesFromLabels = false;
  bool quiet = false;
};

// Each picture is replaced on its own, so that one that cannot be written (a
// name the file system refuses, a full disk) costs only itself; each failure
// is named. Returns whether every picture was written; counts those written
// and their bytes.
bool drawPictures(const std::filesystem::path& folder, const std::vector<LabelledModel>& models,
                  const std::vector<ProgramEvaluation>& programs, const std::string& column,
                  std::size_t& pictures, std::uintmax_t& bytes) {
  // A folder that already exists is no error here, so a second run into the same folder goes on
  // and replaces its pictures.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "qv eval: unable to create folder %s (%s)\n", folder.c_str(),
                 error.message().c_str());
    return false;
  }
  // The counters move only after replaceTextFiles has returned, so a failed picture adds neither
  // to the count nor to the bytes. Only OutputError is caught; any other exception leaves
  // drawPictures and ends the run.
  const auto write = [&](const std::string& name, const std::string& text, const std::string& what) {
    try {
      replaceTextFiles(folder, {{name, text}});
      ++pictures;
      bytes += text.size();
      return true;
    } catch (const OutputError& failure) {
      std::fprintf(stderr, "qv eval: picture of %s not written: %s\n", what.c_str(), failure.what());
      return false;
    }
  };
  bool all = write("overview.svg", overviewSvg(programs, column), "every target");
  // Starts with the overview's name, which is already used in this folder, and is handed to
  // targetPlotFileName for each target in turn.
  std::set<std::string> taken{"overview.svg"};
  // The targets are listed from the first program alone, so `programs` must not be empty; each
  // picture still receives both programs.
  for (const TargetFigures& target : programs[0].evaluation.targets) {
    const std::string what = target.target.empty() ? std::string("the models") : "target " + target.target;
    // The write stands left of && so that it runs even after an earlier failure. If the overview
    // fails and two targets succeed, `pictures` ends at 2 and the result is false; with `all` on
    // the left, neither target would be drawn.
    all = write(targetPlotFileName(target.target, taken), targetSvg(target.target, models, programs, column),
                what) &&
          all;
  }
  return all;
}

// Returns 0 only when every model was scored and every picture asked for was written. A 1 can
// therefore come with a complete table on standard output.
int eval(const EvalArguments& arguments) {
  std::string labelText, why;
  if (!readInputFile(arguments.labels, labelText, why)) {
    std::fprintf(stderr, "qv eval: Unable to open label file: %s (%s)\n", arguments.labels.c_str(),
                 why.c_str());
    return 1;
  }
  std::istringstream labelFile(std::move(labelText));
  std::string column;
  // `column` comes back as the label column actually used, which matters when --label was not
  // given; the direction of the label, the table and the plots all depend on it.
  const std::vector<LabelledModel> models =
      readLabels(labelFile, arguments.labelColumn, column, arguments.nativesFromLabels);
  if (models.empty()) {
    std::fprintf(stderr, "qv eval: no models in label file: %s\n", arguments.labels.c_str());
    return 1;
  }
  // Natives taken by the label rule are named, so a perfect prediction taken
  // for one is seen.
  for (const LabelledModel& model : models)
    if (model.nativeByLabel)
      std::fprintf(stderr, "qv eval: taken as the native of %s by its %s: %s\n",
                   model.target.empty() ? "the models" : model.target.c_str(), column.c_str(),
                   model.model.c_str());
  const Tables tables = Tables::search(Program::both, arguments.data);
  // Any word other than the two tested means total; the check on --rank-by lets through only the
  // three known ones.
  const RankedBy by = arguments.rankBy == "z"             ? RankedBy::z
                      : arguments.rankBy == "per-residue" ? RankedBy::perResidue
                                                          : RankedBy::total;
  // Without natives of these tables no model has a z: say so, not that
  // every model failed.
  if (by == RankedBy::z && (!tables.natives(Program::calQV) || !tables.natives(Program::calQVSCB4))) {
    std::fprintf(stderr, "qv eval: --rank-by z needs natives of these tables: %s\n",
                 tables.nativesNote().c_str());
    return 1;
  }
  // paths[i] is the file of models[i], which lets the failure callback below name a file from its
  // index.
  std::vector<std::string> paths;
  for (const LabelledModel& model : models) paths.push_back(modelPath(arguments.models, model.model));
  Options options;
  options.maxBytes = arguments.maxBytes;
  const LabelledEnergies energies = scoreLabelledModels(
      tables, paths, arguments.threads, options,
      [&](std::size_t index, const std::string& why) {
        std::fprintf(stderr, "qv eval: %s: %s\n", paths[index].c_str(), why.c_str());
      },
      by);
  const std::size_t failed = energies.failed;
  // `models` is not empty here, so equality means that nothing was scored and no table is printed.
  // With 9 of 10 failed the run goes on with the one left.
  if (failed == models.size()) {
    std::fputs("qv eval: no model could be scored\n", stderr);
    return 1;
  }
  // calQV comes first, and code further down takes its list of targets from programs[0].
  const std::vector<ProgramEvaluation> programs = {
      {programName(Program::calQV), energies.calQV, evaluate(models, energies.calQV, higherIsBetter(column))},
      {programName(Program::calQVSCB4), energies.calQVSCB4,
       evaluate(models, energies.calQVSCB4, higherIsBetter(column))}};
  // Which tables made the figures, kept with them.
  const std::string text = figureTable(
      tables, column,
      {{programs[0].program, &programs[0].evaluation}, {programs[1].program, &programs[1].evaluation}});
  // fwrite may only fill the buffer, so a full disk can show up as late as the flush; both are
  // checked. The table goes out before any picture is drawn, so a picture that fails cannot cost
  // the figures.
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw OutputError("unable to write the figures to standard output (" + std::string(std::strerror(errno)) +
                      ")");
  std::size_t pictures = 0;
  std::uintmax_t bytes = 0;
  // Without --svg the left side is already true: nothing is drawn, `pictures` stays 0 and the exit
  // status is unaffected.
  const bool drawn = arguments.svgFolder.empty() ||
                     drawPictures(arguments.svgFolder, models, programs, column, pictures, bytes);
  // The overview counts as a figure but not as a target: three targets, all drawn, give "4
  // figures" and "3 targets".
  if (pictures != 0 && !arguments.quiet) {
    const std::size_t targets = programs[0].evaluation.targets.size();
    std::fputs(wroteLine(std::to_string(pictures) + (pictures == 1 ? " figure" : " figures") + " into " +
                             arguments.svgFolder,
                         {std::to_string(targets) + (targets == 1 ? " target" : " targets")}, bytes)
                   .c_str(),
               stderr);
  }
  // Printed even with --quiet, since the figures then rest on fewer models than the label file
  // lists.
  if (failed > 0)
    std::fprintf(stderr, "qv eval: %zu of %zu models could not be scored; the figures leave them out\n",
                 failed, models.size());
  return failed == 0 && drawn ? 0 : 1;
}

}  // namespace

// The options keep references to the fields and fill them during parsing, after this function has
// returned. The arguments are therefore shared, and the returned action holds them alive until it
// runs; a local struct would leave those references dangling.
Action addEvalCommand(CLI::App& app) {
  auto arguments = std::make_shared<EvalArguments>();
  CLI::App* command =
      app.add_subcommand("eval", "Decoy discrimination of count tables on labelled model sets");
  command
      ->add_option("--labels", arguments->labels,
                   "Label file (TSV: model, [target, native,] tm_score or rmsd)")
      ->required();
  command->add_option("--models", arguments->models, "Folder of the models (NAME or NAME.gz)")->required();
  addDataOption(*command, arguments->data);
  command->add_option("--label", arguments->labelColumn, "Label column (default: tm_score, else rmsd)");
  addThreadsOption(*command, arguments->threads);
  command->add_option("--svg", arguments->svgFolder,
                      "Also draw each target's energies against the label (TARGET.svg) and every target's "
                      "figures (overview.svg) into this folder");
  command
      ->add_option("--rank-by", arguments->rankBy,
                   "What the figures are made of: each program's total (default), total per residue, or z")
      ->check(CLI::IsMember({"total", "per-residue", "z"}));
  command->add_flag("--native-from-labels", arguments->nativesFromLabels,
                    "Without a native column, take the model whose label is perfect (tm_score 1, rmsd 0) as "
                    "its target's native; each one taken is named on standard error");
  addMaxSizeOption(*command, arguments->maxBytes);
  command->add_flag("-q,--quiet", arguments->quiet, "No line at the end on the figures written");
  return [arguments] { return eval(*arguments); };
}

}  // namespace qv::tool
