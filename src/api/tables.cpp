// The public API over the scoring library: tables found and loaded with
// their natives, and structures scored with them (their profiles are in
// table_profiles.cpp); results as plain structs, failures as qv::Error.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/api_errors.hpp"
#include "api/public_results.hpp"
#include "api/tables_state.hpp"
#include "natives/native_set.hpp"
#include "natives/table_companions.hpp"
#include "scoring/stream_each.hpp"
#include "scoring/structure_scorer.hpp"
#include "scoring/table_search.hpp"
#include "threads/thread_count.hpp"

#ifndef QV_VERSION
#define QV_VERSION "unknown"
#endif

namespace qv {

struct Scorer::State {
  std::shared_ptr<const Tables::State> tables;
  StructureScorer scorer;
};

namespace {

std::optional<Natives> nativesOf(const std::optional<NativeSet>& nativeSet,
                                 const std::optional<SizeModel>& model, Program program) {
  if (!model) return std::nullopt;
  auto state = std::make_shared<Natives::State>();
  state->model = *model;
  for (const NativeEntry& native : nativeSet->natives) {
    const NativeEnergy& energy = program == Program::calQVSCB4 ? native.calQVSCB4 : native.calQV;
    if (energy.ok) state->scores.push_back({native.name, energy.Nres, energy.total});
  }
  return Natives(std::move(state));
}

}  // namespace

Error notLoadedFor(Program loaded, Program asked) {
  const auto text = [](Program p) { return p == Program::both ? "both programs" : programName(p); };
  return Error(std::string("the tables were loaded for ") + text(loaded) + ", not for " + text(asked));
}

const std::optional<Natives>& nativesFor(const Tables::State& state, Program program) {
  return program == Program::calQVSCB4 ? state.calQVSCB4Natives : state.calQVNatives;
}

ScoreOptions internalOptions(const Tables::State& state, const Options& options) {
  if ((runsCalQV(options.program) && !runsCalQV(state.programs)) ||
      (runsCalQVSCB4(options.program) && !runsCalQVSCB4(state.programs)))
    throw notLoadedFor(state.programs, options.program);
  return scoringOptions(options);
}

Natives::Natives(std::shared_ptr<const State> state) : state_(std::move(state)) {}
const std::vector<NativeScore>& Natives::scores() const { return state_->scores; }
std::size_t Natives::fitted() const { return state_->model.natives; }
double Natives::expectedPerResidue(double residues) const {
  return state_->model.expectedPerResidue(residues);
}
double Natives::spread() const { return state_->model.spread; }
double Natives::z(std::int32_t Nres, double total) const { return state_->model.z(Nres, total); }

namespace {

// The tables of the first place that holds them, with the natives scored
// with these very tables.
std::shared_ptr<const Tables::State> load(const std::vector<SearchPlace>& places, Program program) {
  const FoundTables found = findTableFolder(places, tableNames(program));
  auto state = std::make_shared<Tables::State>();
  state->folder = found.folder.string();
  state->foundAs = found.what;
  state->programs = program;
  state->tables = loadTableSet(found.folder, program);
  TableCompanions companions = loadTableCompanions(found.folder, state->tables, program);
  state->calQVNatives = nativesOf(companions.nativeSet, companions.models.calQV, Program::calQV);
  state->calQVSCB4Natives = nativesOf(companions.nativeSet, companions.models.calQVSCB4, Program::calQVSCB4);
  state->calQVResidues = std::move(companions.calQVResidues);
  state->calQVSCB4Residues = std::move(companions.calQVSCB4Residues);
  state->nativesNote = std::move(companions.nativesNote);
  state->residuesNote = std::move(companions.residuesNote);
  state->fingerprint = tableSetFingerprint(state->tables.digests);
  return state;
}

}  // namespace

Tables::Tables(const std::string& folder, Program program)
    : state_(asError([&] {
        return load({{"folder", folder, true}}, program);
      })) {}

Tables::Tables(std::shared_ptr<const State> state) : state_(std::move(state)) {}

Tables Tables::search(Program program, const std::optional<std::string>& named) {
  return Tables(asError([&] {
    return load(tableSearchPlaces(named ? std::optional<std::filesystem::path>(*named) : std::nullopt),
                program);
  }));
}

const std::string& Tables::folder() const { return state_->folder; }

const std::string& Tables::foundAs() const { return state_->foundAs; }

Program Tables::programs() const { return state_->programs; }

const std::string& Tables::fingerprint() const { return state_->fingerprint; }

const std::string& Tables::nativesNote() const { return state_->nativesNote; }
const std::string& Tables::residueNormsNote() const { return state_->residuesNote; }

std::optional<Natives> Tables::natives(Program program) const {
  if (program == Program::both) throw Error("natives are of one program: calQV or calQVSCB4");
  return nativesFor(*state_, program);
}

std::optional<double> Tables::strainedLocalZ(Program program, std::size_t window) const {
  if (program == Program::both) throw Error("a strain threshold is of one program: calQV or calQVSCB4");
  const std::optional<ResidueNorms>& norms =
      program == Program::calQVSCB4 ? state_->calQVSCB4Residues : state_->calQVResidues;
  return norms ? norms->strainedAbove(window) : std::nullopt;
}

std::vector<Score> Tables::scoreFile(const std::string& path, const Options& options) const {
  Scorer scorer(*this);
  return scorer.scoreFile(path, options);
}

std::vector<Score> Tables::scoreText(std::string_view text, const Options& options) const {
  Scorer scorer(*this);
  return scorer.scoreText(text, options);
}

void Tables::scoreEach(const std::vector<std::string>& paths,
                       const std::function<bool(std::size_t, std::vector<Score>&)>& deliver,
                       std::size_t threads, const Options& options) const {
  StreamOptions batch;
  batch.score = internalOptions(*state_, options);
  batch.threads = threads != 0 ? threads : defaultThreadCount();
  batch.score.modelThreads = batch.threads;
  streamEach(state_->tables, paths, batch, [&](std::size_t index, std::vector<Score>& rows) {
    std::vector<Score> scores = publicScores(*state_, paths[index], std::move(rows));
    return deliver(index, scores);
  });
}

std::vector<Score> Tables::scoreMany(const std::vector<std::string>& paths, std::size_t threads,
                                     const Options& options) const {
  std::vector<Score> all;
  scoreEach(
      paths,
      [&](std::size_t, std::vector<Score>& scores) {
        for (Score& score : scores) all.push_back(std::move(score));
        return true;
      },
      threads, options);
  return all;
}

Scorer::Scorer(const Tables& tables)
    : state_(new State{tables.state_, StructureScorer(tables.state_->tables, kPotentialsPerScorer)}) {}

Scorer::~Scorer() = default;
Scorer::Scorer(Scorer&&) noexcept = default;
Scorer& Scorer::operator=(Scorer&&) noexcept = default;

std::vector<Score> Scorer::scoreFile(const std::string& path, const Options& options) {
  return publicScores(*state_->tables, path,
                      scoreStructureFile(path, state_->scorer, internalOptions(*state_->tables, options)));
}

std::vector<Score> Scorer::scoreText(std::string_view text, const Options& options) {
  return publicScores(*state_->tables, "",
                      scoreStructureInMemory(text, "structure text", state_->scorer,
                                             internalOptions(*state_->tables, options)));
}

const char* version() { return QV_VERSION; }

}  // namespace qv
