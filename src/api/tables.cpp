// The public API over the scoring library: its results as plain structs, its
// failures as qv::Error.
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "api/public_results.hpp"
#include "api/residue_z.hpp"
#include "api/tables_state.hpp"
#include "natives/native_set.hpp"
#include "natives/table_companions.hpp"
#include "scoring/residue_profile.hpp"
#include "scoring/stream_each.hpp"
#include "scoring/structure_scorer.hpp"
#include "scoring/table_search.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"
#include "threads/thread_count.hpp"
#include "threads/worker_pool.hpp"

#ifndef QV_VERSION
// Used only when the build sets no QV_VERSION of its own; version() returns whichever text stands.
#define QV_VERSION "unknown"
#endif

namespace qv {

// What a Scorer keeps between calls. Members are destroyed in reverse order, so the scorer goes
// before the share of the tables it was built from; keep tables declared first.
struct Scorer::State {
  std::shared_ptr<const Tables::State> tables;
  StructureScorer scorer;
};

namespace {

// Anything but running out of memory becomes an Error with its message.
template <class Body>
auto asError(const Body& body) -> decltype(body()) {
  try {
    return body();
  } catch (const Error&) {
    // An Error passes through unchanged, so code inside the body can throw one with its message
    // already worded for the caller.
    throw;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is itself a std::exception, so it must be caught before the handler below, or
    // running out of memory would turn into an ordinary Error.
    throw;
  } catch (const std::exception& error) {
    throw Error(error.what());
  }
}

// The size model decides whether there are natives at all: without one the result is empty, even
// if a native set was read. With one, nativeSet is dereferenced unchecked, so a model must come
// with its set.
std::optional<Natives> nativesOf(const std::optional<NativeSet>& nativeSet,
                                 const std::optional<SizeModel>& model, Program program) {
  if (!model) return std::nullopt;
  auto state = std::make_shared<Natives::State>();
  state->model = *model;
  for (const NativeEntry& native : nativeSet->natives) {
    const NativeEnergy& energy = program == Program::calQVSCB4 ? native.calQVSCB4 : native.calQV;
    // A native this program did not score is left out, so the list can be shorter than the native
    // set. The count that fitted() reports comes from the model, not from this list.
    if (energy.scored) state->scores.push_back({native.name, energy.Nres, energy.total});
  }
  return Natives(std::move(state));
}

// "the tables were loaded for calQV, not for both programs"
Error notLoadedFor(Program loaded, Program asked) {
  const auto text = [](Program p) { return p == Program::both ? "both programs" : programName(p); };
  return Error(std::string("the tables were loaded for ") + text(loaded) + ", not for " + text(asked));
}

// A request the tables cannot answer, whatever the structure.
void checkProfileRequest(const Tables::State& state, Program program, int model) {
  // This comes first because nativesFor and the choice of residue norms take anything but
  // calQVSCB4 as calQV; a request for both programs would otherwise be answered with one program's
  // values.
  if (program == Program::both) throw Error("a profile is of one program: calQV or calQVSCB4");
  if (!runsProgram(state.programs, program)) throw notLoadedFor(state.programs, program);
  // Later code relies on this lower bound: the model number is cast to an unsigned type and also
  // used as k - 1 to index lists, and both need at least 1.
  if (model < 1) throw Error("models are numbered from 1, not " + std::to_string(model));
}

// Returns a reference into the state, valid only as long as the state is. It does not reject
// Program::both, which would get calQV's natives, so callers check for that beforehand.
const std::optional<Natives>& nativesFor(const Tables::State& state, Program program) {
  return program == Program::calQVSCB4 ? state.calQVSCB4Natives : state.calQVNatives;
}

Profile profileOf(const Tables::State& state, const StructureFile& file, Program program, int model,
                  std::size_t window) {
  // A model past the end is the request's fault and throws, unlike unreadable atoms, which give a
  // failed profile. Asking for model 3 of a file with 2 throws "the structure has 2 model(s), not
  // 3".
  if (static_cast<std::size_t>(model) > file.modelCount())
    throw Error("the structure has " + std::to_string(file.modelCount()) + " model(s), not " +
                std::to_string(model));
  std::int32_t Nres = 0;
  AtomList atoms;
  try {
    // The records to read depend on the program, so the same model can give different atoms for
    // calQV and calQVSCB4. Nres is filled by the same call and must go on with these atoms.
    atoms = file.readModel(static_cast<std::size_t>(model), describe(program).records, Nres);
  } catch (const InputError& error) {
    // As a structure that cannot be read: the structure failed, not the request.
    Profile failed;
    failed.program.error = error.what();
    return failed;
  }
  // The scorer belongs to this call alone, so profiles made at the same time on several threads
  // share only the constant tables.
  StructureScorer scorer(state.tables, 1);
  const ResidueProfile internal = profileResidues(scorer, atoms, Nres, program);
  Profile profile;
  profile.program = publicScore(internal.program, nativesFor(state, program));
  for (const ResidueEnergy& r : internal.residues) profile.residues.push_back(publicResidue(r));
  // Runs last because it works on the profile's residues, which must already have been copied in
  // by the loop above.
  addResidueZ(profile, nativesFor(state, program),
              program == Program::calQVSCB4 ? state.calQVSCB4Residues : state.calQVResidues, window);
  return profile;
}

// Whole chain IDs only for a model to be written back.
LoadOptions profileLoad(int model, std::uint64_t maxBytes, bool kept = false) {
  LoadOptions load;
  // Only a model after the first needs the others loaded: model 1 leaves this false, model 2 sets
  // it.
  load.allModels = model > 1;
  load.maxBytes = maxBytes;
  load.chainNames = kept;
  return load;
}

// A structure that cannot be read is a failed profile, as it is a failed
// score: the request was sound, the structure is what failed. With `kept`,
// the model profiled is kept there too.
template <class Load>
Profile profileOfLoaded(const Tables::State& state, Program program, int model, std::size_t window,
                        const Load& load, ProfiledModel::State* kept = nullptr) {
  // Checked before load() is called, so a request the tables cannot answer throws without any
  // structure being read.
  checkProfileRequest(state, program, model);
  // An optional, so that the file can be made inside the try block and still be used after it.
  std::optional<StructureFile> file;
  try {
    file.emplace(load());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    Profile failed;
    failed.program.error = error.what();
    return failed;
  }
  // Outside the try block on purpose: the Error for a model the file lacks must reach the caller,
  // not become a failed profile.
  Profile profile = profileOf(state, *file, program, model, window);
  if (kept != nullptr && profile.program.ok) {
    // The file counts models from 1 but its lists count from 0: for model 2, the records are
    // file->model(2) and the chain names are chainNames.at(1).
    const auto k = static_cast<std::size_t>(model);
    // Copied into a string of its own, because the file is destroyed when this function returns
    // while the kept state lives on.
    kept->records = std::string(file->model(k));
    kept->program = program;
    kept->model = model;
    if (!file->chainNames.empty()) kept->chainNames = file->chainNames.at(k - 1);
    if (!file->quality.empty()) kept->quality = file->quality.at(k - 1);
  }
  return profile;
}

ProfiledModel profiledModel(const Tables::State& state, const std::string& path, Program program, int model,
                            std::uint64_t maxBytes, std::size_t window) {
  auto kept = std::make_shared<ProfiledModel::State>();
  kept->name = path;
  // The loader fills the records, program and model through the raw pointer, then its returned
  // profile is stored here. When the profile fails, only the name and the error are set and the
  // rest keeps its defaults.
  kept->profile = profileOfLoaded(
      state, program, model, window,
      [&] { return loadStructureFile(path, profileLoad(model, maxBytes, true)); }, kept.get());
  return ProfiledModel(std::move(kept));
}

}  // namespace

ScoreOptions internalOptions(const Tables::State& state, const Options& options) {
  // Each program asked for must be among those loaded. Tables loaded for calQV refuse a request
  // for both, since calQVSCB4 is missing; tables loaded for both accept either one alone.
  if ((runsCalQV(options.program) && !runsCalQV(state.programs)) ||
      (runsCalQVSCB4(options.program) && !runsCalQVSCB4(state.programs)))
    throw notLoadedFor(state.programs, options.program);
  return scoringOptions(options);
}

// The state is constant and shared, so copies of a Natives refer to the same scores and model.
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
  // The tables must be loaded before the companions and the fingerprint, which are both worked out
  // from them.
  state->tables = loadTableSet(found.folder, program);
  TableCompanions companions = loadTableCompanions(found.folder, state->tables, program);
  state->calQVNatives = nativesOf(companions.nativeSet, companions.models.calQV, Program::calQV);
  state->calQVSCB4Natives = nativesOf(companions.nativeSet, companions.models.calQVSCB4, Program::calQVSCB4);
  // The norms and notes are moved out of companions, which is done with here; the native set and
  // models were already read above.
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
        // The named folder is the only place looked in. Loading happens inside asError even in the
        // initializer, so a failure here also reaches the caller as an Error.
        return load({{"folder", folder, true}}, program);
      })) {}

Tables::Tables(std::shared_ptr<const State> state) : state_(std::move(state)) {}

Tables Tables::search(Program program, const std::optional<std::string>& named) {
  return Tables(asError([&] {
    // A named folder is handed to the search as a path; without one, the places are those the
    // search chooses itself.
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
  // Empty when the tables hold no residue norms for the program; otherwise the norms' own answer
  // for this window is passed on, which can be empty too.
  return norms ? norms->strainedAbove(window) : std::nullopt;
}

std::vector<Score> Tables::scoreFile(const std::string& path, const Options& options) const {
  // A new Scorer for this one call, so nothing it builds up is reused. To score many structures in
  // turn, keep one Scorer and call it directly.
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
  // Done before streaming starts, so a program the tables lack throws before any file is scored.
  batch.score = internalOptions(*state_, options);
  batch.threads = threads != 0 ? threads : defaultThreadCount();
  // Set after the thread count is settled, so that a request for 0 threads gives the models the
  // default count too, not 0.
  batch.score.modelThreads = batch.threads;
  streamEach(state_->tables, paths, batch, [&](std::size_t index, std::vector<ModelScores>& rows) {
    // A local list handed over by reference: deliver may move the scores out, as scoreMany does.
    // Its answer goes back to streamEach.
    std::vector<Score> scores = publicScores(*state_, paths[index], rows);
    return deliver(index, scores);
  });
}

std::vector<Score> Tables::scoreMany(const std::vector<std::string>& paths, std::size_t threads,
                                     const Options& options) const {
  std::vector<Score> all;
  scoreEach(
      paths,
      [&](std::size_t, std::vector<Score>& scores) {
        // The list has no lock, so this relies on deliveries coming one at a time. Scores are
        // appended in the order of delivery, with those of one file kept together.
        for (Score& score : scores) all.push_back(std::move(score));
        return true;
      },
      threads, options);
  return all;
}

Profile Tables::profile(const std::string& path, Program program, int model, std::uint64_t maxBytes,
                        std::size_t window) const {
  return asError([&] {
    return profileOfLoaded(*state_, program, model, window,
                           [&] { return loadStructureFile(path, profileLoad(model, maxBytes)); });
  });
}

Profile Tables::profileText(std::string_view text, Program program, int model, std::uint64_t maxBytes,
                            std::size_t window) const {
  return asError([&] {
    return profileOfLoaded(*state_, program, model, window, [&] {
      // The text has no path, so a fixed label takes its place.
      return loadStructureFromMemory(text, "structure text", profileLoad(model, maxBytes));
    });
  });
}

ProfiledModel Tables::profileModel(const std::string& path, Program program, int model,
                                   std::uint64_t maxBytes, std::size_t window) const {
  return asError([&] { return profiledModel(*state_, path, program, model, maxBytes, window); });
}

void Tables::profileEach(const std::vector<ProfileRequest>& requests,
                         const std::function<void(std::size_t, ProfiledModel&)>& deliver, std::size_t threads,
                         std::uint64_t maxBytes, std::size_t window) const {
  // Every request is checked before any work starts, so one that the tables cannot answer throws
  // here and nothing is delivered.
  asError([&] {
    for (const ProfileRequest& request : requests)
      checkProfileRequest(*state_, request.program, request.model);
  });
  // deliver is called from the workers, so with several threads its calls can overlap and come out
  // of request order; the index tells which request a model answers.
  forEachItem(requests.size(), threads != 0 ? threads : defaultThreadCount(),
              [&](std::size_t i, std::size_t) {
                const ProfileRequest& request = requests[i];
                std::optional<ProfiledModel> made;
                try {
                  // Only an Error is turned into a failed model below; running out of memory is
                  // not caught here.
                  made = profileModel(request.path, request.program, request.model, maxBytes, window);
                } catch (const Error& error) {
                  // What this structure cannot give (a model it lacks) fails it alone.
                  auto failed = std::make_shared<ProfiledModel::State>();
                  failed->name = request.path;
                  failed->profile.program.error = error.what();
                  made.emplace(std::move(failed));
                }
                // Called outside the try block, so an Error thrown by deliver itself is not
                // mistaken for a failure of the structure.
                deliver(i, *made);
              });
}

// The state takes its own share of the tables, so a Scorer stays usable after the Tables it was
// made from is gone.
Scorer::Scorer(const Tables& tables)
    : state_(new State{tables.state_, StructureScorer(tables.state_->tables, 4)}) {}

// The destructor and moves are defaulted here, after State is defined, because destroying what
// state_ owns needs the complete type.
Scorer::~Scorer() = default;
Scorer::Scorer(Scorer&&) noexcept = default;
Scorer& Scorer::operator=(Scorer&&) noexcept = default;

std::vector<Score> Scorer::scoreFile(const std::string& path, const Options& options) {
  // Scores with the scorer held in the state, so successive calls work on the same one; that is
  // why this method is not const.
  return publicScores(*state_->tables, path,
                      scoreStructureFile(path, state_->scorer, internalOptions(*state_->tables, options)));
}

std::vector<Score> Scorer::scoreText(std::string_view text, const Options& options) {
  // The public scores get an empty name, as there is no file; the label "structure text" goes only
  // to the reader.
  return publicScores(*state_->tables, "",
                      scoreStructureInMemory(text, "structure text", state_->scorer,
                                             internalOptions(*state_->tables, options)));
}

const char* version() { return QV_VERSION; }

}  // namespace qv
