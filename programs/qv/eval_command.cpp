// qv eval: decoy discrimination of the count tables on labelled model sets.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "programs/qv/commands.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/structure_text.hpp"
#include "training/decoy_evaluation.hpp"

namespace qv::tool {

namespace {

// Options of one eval run. A thread count of 0 stands for all cores, and an empty labelColumn
// leaves the choice of column to readLabels.
struct EvalArguments {
  std::string labels;
  std::string models;
  std::string data = ".";
  std::string labelColumn;
  unsigned threads = 0;
};

// Prefers the plain file and turns to NAME.gz only when the plain one is absent. If neither exists
// the plain path comes back, so the failure shows up when the model is read.
std::string modelPath(const std::string& folder, const std::string& model) {
  const std::filesystem::path path = std::filesystem::path(folder) / model;
  if (!std::filesystem::exists(path) && std::filesystem::exists(path.string() + ".gz"))
    return path.string() + ".gz";
  return path.string();
}

// Writes one row per target and a closing row named all, with the same six columns. A target
// without a native structure shows - for native_first, to set it apart from a native that was
// beaten.
void printFigures(const char* program, const Evaluation& evaluation) {
  for (const TargetFigures& figures : evaluation.targets)
    std::printf("%s\t%s\t%zu\t%s\t%.3f\t%.3f\n", program, figures.target.c_str(), figures.decoys,
                figures.hasNative ? (figures.nativeFirst ? "yes" : "no") : "-", figures.nativeZ,
                figures.pearson);
  std::printf("%s\tall\t%zu targets\t%zu/%zu\t%.3f\t%.3f\n", program, evaluation.targets.size(),
              evaluation.nativesFirst, evaluation.natives, evaluation.meanZ, evaluation.meanPearson);
}

// Scores each model once with both programs, then evaluates the two lists of energies separately
// against the same labels.
int eval(const EvalArguments& arguments) {
  std::ifstream labelFile(arguments.labels);
  if (!labelFile) {
    std::fprintf(stderr, "qv eval: Unable to open label file: %s\n", arguments.labels.c_str());
    return 1;
  }
  std::string column;
  const std::vector<LabelledModel> models = readLabels(labelFile, arguments.labelColumn, column);
  const TableSet tables = loadTableSet(arguments.data, true, true);
  // Energies are kept by model index, so they stay aligned with the labels whatever order the
  // threads finish in. A model that is not scored keeps NAN.
  std::vector<double> basic(models.size(), NAN), extended(models.size(), NAN);
  std::atomic<std::size_t> next{0}, failed{0};
  const auto work = [&] {
    // Each thread has its own scorer; the tables are shared and only read.
    StructureScorer scorer(tables);
    // The atomic fetch hands each index to one thread. No two threads write the same element, and
    // the vectors keep their size, so the writes need no lock.
    for (std::size_t i = next++; i < models.size(); i = next++) {
      try {
        const std::string text = readStructureText(modelPath(arguments.models, models[i].model));
        const ProgramResult b = scorer.scoreBasic(text), e = scorer.scoreExtended(text);
        if (b.scored) basic[i] = b.total;
        if (e.scored) extended[i] = e.total;
        // A model counts as failed once, even if both programs gave no score; an energy that was
        // obtained is still kept.
        if (!b.scored || !e.scored) ++failed;
      } catch (const std::exception& error) {
        // The exception has to end here: one that left a pool thread would terminate the program.
        // The loop goes on with the next model.
        std::fprintf(stderr, "qv eval: %s\n", error.what());
        ++failed;
      }
    }
  };
  unsigned threads =
      arguments.threads == 0 ? std::max(1u, std::thread::hardware_concurrency()) : arguments.threads;
  std::vector<std::thread> pool;
  // Counting starts at 1 because the calling thread works too: 4 threads means 3 in the pool.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The energies may be read only after every thread has been joined.
  for (std::thread& thread : pool) thread.join();
  std::printf("program\ttarget\tdecoys\tnative_first\tnative_z\tr_energy_%s\n", column.c_str());
  printFigures("calQV", evaluate(models, basic));
  printFigures("calQVSCB4", evaluate(models, extended));
  if (failed > 0) std::fprintf(stderr, "qv eval: %zu models could not be scored\n", failed.load());
  return 0;
}

}  // namespace

Action addEvalCommand(CLI::App& app) {
  // The parser keeps references to these fields and fills them after this function has returned.
  // The returned action shares ownership, which keeps them alive until the run.
  auto arguments = std::make_shared<EvalArguments>();
  CLI::App* command =
      app.add_subcommand("eval", "Decoy discrimination of count tables on labelled model sets");
  command
      ->add_option("--labels", arguments->labels,
                   "Label file (TSV: model, [target, native,] tm_score or rmsd)")
      ->required();
  command->add_option("--models", arguments->models, "Folder of the models (NAME or NAME.gz)")->required();
  command->add_option("--data", arguments->data, "Folder of the count tables (default: working folder)");
  command->add_option("--label", arguments->labelColumn, "Label column (default: tm_score, else rmsd)");
  command->add_option("-j,--threads", arguments->threads, "Threads (default: all cores)");
  return [arguments] { return eval(*arguments); };
}

}  // namespace qv::tool
