/*
 * Scores the models of one structure with the programs asked for and gives a row per model, in
 * model order. Both entry points hand a loader to one template, which turns a failed load into a
 * single failed row. Threads then share the loaded file read-only, each with a scorer of its own,
 * and a model is read separately for each program with that program's record filter. Failures stay
 * narrow: unusable input fails one program, and running out of memory while scoring fails one
 * model.
 */
#include "scoring/file_scores.hpp"

#include <algorithm>
#include <new>
#include <tuple>

#include "base/messages.hpp"
#include "structure/b_factor_confidence.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"

namespace qv {

namespace {

// The atoms of model k as `program` reads them; an atom it cannot use fails
// that program alone (the other may not read that atom at all).
bool readFor(const StructureFile& file, std::size_t k, Program program, AtomList& atoms, std::int32_t& Nres,
             std::optional<ProgramScore>& result) {
  try {
    atoms = file.readModel(k, describe(program).records, Nres);
    return true;
  } catch (const InputError& error) {
    // The message goes into this program's own result, which scoreModel leaves alone after false,
    // so setOutcome can report it under the program's name.
    result.emplace();
    result->error = error.what();
    return false;
  }
}

// The model's confidence from the B-factors of its ATOM records.
ResidueConfidences bFactorConfidence(const StructureFile& file, std::size_t k) {
  try {
    std::int32_t Nres = 0;
    return confidenceFromBFactors(file.readModel(k, RecordFilter::AtomOnly, Nres));
  } catch (const InputError& error) {
    // Input that cannot be used here costs the model its confidence, not its energies: the reason
    // becomes the note.
    ResidueConfidences none;
    none.note = std::string("no confidence: ") + error.what();
    return none;
  }
}

void scoreModel(const StructureFile& file, std::size_t k, StructureScorer& scorer,
                const ScoreOptions& options, Score& row) {
  if (options.confidence == Confidence::bFactor) readConfidence(file, k, row);
  std::int32_t calQVNres = 0, calQVSCB4Nres = 0;
  AtomList calQVAtoms, calQVSCB4Atoms;
  const bool calQV =
      runsCalQV(options.program) && readFor(file, k, Program::calQV, calQVAtoms, calQVNres, row.calQV);
  const bool calQVSCB4 = runsCalQVSCB4(options.program) &&
                         readFor(file, k, Program::calQVSCB4, calQVSCB4Atoms, calQVSCB4Nres, row.calQVSCB4);
  // Scoring both together needs both atom lists. When one read failed, the other program is still
  // scored alone and the failed one keeps its message.
  if (calQV && calQVSCB4)
    std::tie(row.calQV, row.calQVSCB4) =
        scorer.scoreBothAtoms(calQVAtoms, calQVNres, calQVSCB4Atoms, calQVSCB4Nres);
  else if (calQV)
    row.calQV = scorer.scoreCalQVAtoms(calQVAtoms, calQVNres);
  else if (calQVSCB4)
    row.calQVSCB4 = scorer.scoreCalQVSCB4Atoms(calQVSCB4Atoms, calQVSCB4Nres);
}

// The row of model k + 1; a model that runs out of memory fails alone.
void scoreModelRow(const StructureFile& file, std::size_t k, StructureScorer& scorer,
                   const ScoreOptions& options, Score& row) {
  row.model = static_cast<std::int32_t>(k + 1);
  try {
    scoreModel(file, k + 1, scorer, options, row);
    setOutcome(row);
  } catch (const std::bad_alloc&) {
    // One program may already have its result; dropping both keeps an energy from standing beside
    // an out-of-memory error.
    row.calQV.reset(), row.calQVSCB4.reset();
    row.ok = false;
    row.error = messages::kOutOfMemory;
  }
}

}  // namespace

void readConfidence(const StructureFile& file, std::size_t k, Score& row) {
  ResidueConfidences read =
      k <= file.qaConfidence.size() ? file.qaConfidence[k - 1] : bFactorConfidence(file, k);
  row.confidence = read.mean();
  row.confidenceNote = std::move(read.note);
}

Score failedScore(std::string why) {
  Score failed;
  failed.error = std::move(why);
  return failed;
}

void setOutcome(Score& row) {
  // An unset result is a program that was not asked for, and does not count against the row.
  row.ok = (!row.calQV || row.calQV->ok) && (!row.calQVSCB4 || row.calQVSCB4->ok);
  row.error.clear();
  const auto add = [&row](const char* program, const std::optional<ProgramScore>& result) {
    if (!result || result->ok) return;
    if (!row.error.empty()) row.error += "; ";
    row.error += std::string(program) + ": " + result->error;
  };
  add(programName(Program::calQV), row.calQV);
  add(programName(Program::calQVSCB4), row.calQVSCB4);
}

namespace {

template <class Load>
std::vector<Score> scoreLoaded(const Load& load, StructureScorer& scorer, const ScoreOptions& options) {
  StructureFile file;
  try {
    LoadOptions loadOptions;
    loadOptions.allModels = options.allModels;
    loadOptions.maxBytes = options.maxBytes;
    file = load(loadOptions);
  } catch (const InputError& error) {
    return {failedScore(error.what())};
  } catch (const std::bad_alloc&) {
    return {failedScore(messages::kOutOfMemory)};
  }
  // Sized before the threads start and not resized after, so each thread writes its own rows[k]
  // without a lock, and the order does not depend on which model finishes first.
  std::vector<Score> rows(file.modelCount());
  // Models taken in turn by every thread, the caller's with `scorer`; a
  // helper that cannot start or set up leaves its models to the others.
  std::vector<std::optional<StructureScorer>> own(itemWorkers(rows.size(), options.modelThreads));
  forEachItem(
      rows.size(), options.modelThreads,
      [&](std::size_t k, std::size_t worker) {
        scoreModelRow(file, k, worker == 0 ? scorer : *own[worker], options, rows[k]);
      },
      [&](std::size_t worker) {
        // Worker 0 is the caller and uses `scorer`, so own[0] stays empty; the others build their
        // scorer here, before own[worker] is dereferenced for a model.
        if (worker == 0) return true;
        try {
          own[worker].emplace(scorer.tables(), kPotentialsPerModelThread);
        } catch (const std::bad_alloc&) {
          return false;
        }
        return true;
      },
      options.threadStarter);
  return rows;
}

}  // namespace

std::vector<Score> scoreStructureFile(const std::string& path, StructureScorer& scorer,
                                      const ScoreOptions& options) {
  return scoreLoaded([&](const LoadOptions& load) { return loadStructureFile(path, load); }, scorer, options);
}

std::vector<Score> scoreStructureInMemory(std::string_view contents, const std::string& name,
                                          StructureScorer& scorer, const ScoreOptions& options) {
  return scoreLoaded([&](const LoadOptions& load) { return loadStructureFromMemory(contents, name, load); },
                     scorer, options);
}

}  // namespace qv
