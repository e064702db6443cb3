/*
 * Turns one structure, read from a path or from memory, into one row of scores per model. Both
 * entry points wrap their loader in a lambda and share scoreLoaded, which loads once, sizes the
 * rows and lets worker threads draw model indices from one atomic counter. The threads read the
 * same file and options, but a row is written only by the thread that drew its index, and no two
 * workers use the same StructureScorer.
 */
#include "scoring/file_scores.hpp"

#include <algorithm>
#include <atomic>
#include <new>
#include <tuple>

#include "structure/messages.hpp"
#include "structure/structure_file.hpp"

namespace qv {

namespace {

ModelScores failedFile(std::string why) {
  ModelScores failed;
  failed.fileError = std::move(why);
  return failed;
}

// k counts models from 1, as readModel is given it, while the rows are indexed from 0.
void scoreModel(const StructureFile& file, std::size_t k, StructureScorer& scorer,
                const ScoreOptions& options, ModelScores& row) {
  std::int32_t calQVNres = 0, calQVSCB4Nres = 0;
  AtomList calQVAtoms, calQVSCB4Atoms;
  const bool calQV = runsCalQV(options.programs), calQVSCB4 = runsCalQVSCB4(options.programs);
  // The two programs select atoms through different record filters, so each needs its own atom
  // list and its own residue count.
  if (calQV) calQVAtoms = file.readModel(k, RecordFilter::AtomOrHetatm, calQVNres);
  if (calQVSCB4) calQVSCB4Atoms = file.readModel(k, RecordFilter::AtomOnly, calQVSCB4Nres);
  if (calQV && calQVSCB4)
    std::tie(row.calQV, row.calQVSCB4) =
        scorer.scoreBothAtoms(calQVAtoms, calQVNres, calQVSCB4Atoms, calQVSCB4Nres);
  else if (calQV)
    row.calQV = scorer.scoreCalQVAtoms(calQVAtoms, calQVNres);
  else
    row.calQVSCB4 = scorer.scoreCalQVSCB4Atoms(calQVSCB4Atoms, calQVSCB4Nres);
}

// Models taken in turn by every thread; a model that runs out of memory
// fails alone.
void scoreModels(const StructureFile& file, StructureScorer& scorer, const ScoreOptions& options,
                 std::atomic<std::size_t>& next, std::vector<ModelScores>& rows) {
  // The atomic increment gives an index to one thread only. With 3 rows the threads draw 0, 1 and
  // 2 between them, and each stops at its first draw of 3 or more.
  for (std::size_t k = next++; k < rows.size(); k = next++) {
    rows[k].model = static_cast<std::int32_t>(k + 1);
    try {
      scoreModel(file, k + 1, scorer, options, rows[k]);
    } catch (const std::bad_alloc&) {
      // Both results are cleared so that a row never carries a score beside its memory error.
      rows[k].calQV.reset(), rows[k].calQVSCB4.reset();
      rows[k].fileError = messages::kOutOfMemory;
    }
  }
}

}  // namespace

// A program that was not run has no result and does not count against the row.
bool ModelScores::ok() const {
  return fileError.empty() && (!calQV || calQV->scored) && (!calQVSCB4 || calQVSCB4->scored);
}

// A file error hides the programs' own errors. Otherwise the failed programs are joined, as in
// "calQV: a; calQVSCB4: b", and the text is empty exactly when ok() is true.
std::string ModelScores::error() const {
  if (!fileError.empty()) return fileError;
  std::string text;
  const auto add = [&text](const char* program, const std::optional<ProgramResult>& result) {
    if (!result || result->scored) return;
    if (!text.empty()) text += "; ";
    text += std::string(program) + ": " + result->error;
  };
  add("calQV", calQV);
  add("calQVSCB4", calQVSCB4);
  return text;
}

namespace {

// InputError and bad_alloc during loading become a single failed row; any other exception passes
// to the caller.
template <class Load>
std::vector<ModelScores> scoreLoaded(const Load& load, StructureScorer& scorer, const ScoreOptions& options) {
  StructureFile file;
  try {
    LoadOptions loadOptions;
    loadOptions.allModels = options.allModels;
    loadOptions.maxBytes = options.maxBytes;
    file = load(loadOptions);
  } catch (const InputError& error) {
    return {failedFile(error.what())};
  } catch (const std::bad_alloc&) {
    return {failedFile(messages::kOutOfMemory)};
  }
  // The rows get their final size before the workers start, since growing the vector would move
  // rows that other threads are writing.
  std::vector<ModelScores> rows(file.modelCount());
  std::atomic<std::size_t> next{0};
  // A helper that cannot start or set up leaves its models to the others.
  runWorkers(
      std::min(std::max<std::size_t>(options.modelThreads, 1), rows.size()),
      [&](std::size_t worker) {
        if (worker == 0) return scoreModels(file, scorer, options, next, rows);
        std::optional<StructureScorer> own;
        try {
          own.emplace(scorer.tables(), 2);
        } catch (const std::bad_alloc&) {
          return;
        }
        scoreModels(file, *own, options, next, rows);
      },
      options.threadStarter);
  return rows;
}

}  // namespace

std::vector<ModelScores> scoreStructureFile(const std::string& path, StructureScorer& scorer,
                                            const ScoreOptions& options) {
  return scoreLoaded([&](const LoadOptions& load) { return loadStructureFile(path, load); }, scorer, options);
}

std::vector<ModelScores> scoreStructureInMemory(std::string_view contents, const std::string& name,
                                                StructureScorer& scorer, const ScoreOptions& options) {
  return scoreLoaded([&](const LoadOptions& load) { return loadStructureFromMemory(contents, name, load); },
                     scorer, options);
}

}  // namespace qv
