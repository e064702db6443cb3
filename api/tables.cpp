// The public API over the scoring library: its results as plain structs, its
// failures as qv::Error.
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "qv/qv.hpp"
#include "scoring/batch_scoring.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/residue_profile.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/structure_file.hpp"
#include "tool/native_reference.hpp"
#include "tool/table_search.hpp"
#include "tool/thread_count.hpp"

#ifndef QV_VERSION
// Applies when the build defines no QV_VERSION; version() then answers with this text.
#define QV_VERSION "unknown"
#endif

namespace qv {

// Filled once by load() and then reached through a pointer to const, so a Tables and the Scorers
// made from it share one copy that none of them can change.
struct Tables::State {
  std::string folder;
  Program programs = Program::both;
  TableSet tables;
  NativeSizeModels natives;  // only those of natives scored with these very tables
  std::string nativesNote;   // why a program has no z; empty when every one has
  std::string fingerprint;
};

// Members are destroyed in reverse order, so the scorer goes before the tables it was built from;
// keep `tables` declared first.
struct Scorer::State {
  std::shared_ptr<const Tables::State> tables;
  StructureScorer scorer;
};

namespace {

// Each of these two tests asks for "not the other program", so Program::both passes both.
bool hasCalQV(Program program) { return program != Program::calQVSCB4; }
bool hasCalQVSCB4(Program program) { return program != Program::calQV; }

const char* name(Program program) {
  return program == Program::calQV ? "calQV" : program == Program::calQVSCB4 ? "calQVSCB4" : "both programs";
}

// Anything but running out of memory becomes an Error with its message.
template <class Body>
auto asError(const Body& body) -> decltype(body()) {
  // The rethrows stand before the std::exception handler, which would otherwise turn bad_alloc
  // into an Error too. An Error from a nested asError call passes through with its message
  // unchanged.
  try {
    return body();
  } catch (const Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw Error(error.what());
  }
}

// Scores and profiles both pass through here, so z follows one rule: it is set only when the
// program scored the structure and has a size model of natives.
ProgramScore publicScore(const ProgramResult& result, const std::optional<SizeModel>& natives) {
  ProgramScore score;
  score.ok = result.scored;
  score.error = result.error;
  score.Nres = result.Nres;
  score.atoms = result.atoms;
  score.distance = result.distance;
  score.orientation = result.orientation;
  score.total = result.total;
  if (result.scored && natives) score.z = natives->z(result.Nres, result.total);
  return score;
}

// Gives one Score for each model row, all with the same path. A program without a result in the
// row stays unset, unlike one that ran and failed, which carries its own error.
std::vector<Score> publicScores(const Tables::State& state, const std::string& path,
                                const std::vector<ModelScores>& rows) {
  std::vector<Score> scores;
  scores.reserve(rows.size());
  for (const ModelScores& row : rows) {
    Score& score = scores.emplace_back();
    score.path = path;
    score.model = row.model;
    if (row.calQV) score.calQV = publicScore(*row.calQV, state.natives.calQV);
    if (row.calQVSCB4) score.calQVSCB4 = publicScore(*row.calQVSCB4, state.natives.calQVSCB4);
    score.ok = row.ok();
    score.error = row.error();
  }
  return scores;
}

// The scoring options of a request, which the loaded tables must allow.
ScoreOptions internalOptions(const Tables::State& state, const Options& options) {
  ScoreOptions internal;
  internal.calQV = hasCalQV(options.program);
  internal.calQVSCB4 = hasCalQVSCB4(options.program);
  // Tables loaded for both programs allow any request. Tables loaded for calQV refuse
  // Program::both: calQVSCB4 is then wanted but not loaded, and the message reads "the tables were
  // loaded for calQV, not for both programs".
  if ((internal.calQV && !hasCalQV(state.programs)) || (internal.calQVSCB4 && !hasCalQVSCB4(state.programs)))
    throw Error(std::string("the tables were loaded for ") + name(state.programs) + ", not for " +
                name(options.program));
  internal.allModels = options.allModels;
  internal.maxBytes = options.maxBytes;
  return internal;
}

std::vector<std::string> neededTables(Program program) {
  std::vector<std::string> names;
  if (hasCalQV(program)) names.emplace_back("data.dat");
  if (hasCalQVSCB4(program)) names.insert(names.end(), {"qv.dat", "scb.dat"});
  return names;
}

// A folder named by the caller, as the tool takes --data: it holds the tables
// or loading fails with the tool's message.
std::shared_ptr<const Tables::State> load(const std::filesystem::path& folder, Program program) {
  // Called for its check alone: the folder is already known, so the result is dropped.
  findTableFolder({{"folder", folder, true}}, neededTables(program));
  auto state = std::make_shared<Tables::State>();
  state->folder = folder.string();
  state->programs = program;
  // The tables come first because the natives are matched against them and the fingerprint is made
  // from their digests.
  state->tables = loadTableSet(folder, hasCalQV(program), hasCalQVSCB4(program));
  state->natives = usableSizeModels(loadNativeReference(folder), folder, state->tables, hasCalQV(program),
                                    hasCalQVSCB4(program), state->nativesNote);
  state->fingerprint = tableSetFingerprint(state->tables.digests);
  return state;
}

// A request the tables cannot answer, whatever the structure.
void checkProfileRequest(const Tables::State& state, Program program, int model) {
  // Must be refused before the next test, whose two-way choice would take Program::both for calQV.
  if (program == Program::both) throw Error("a profile is of one program: calQV or calQVSCB4");
  if (program == Program::calQVSCB4 ? !hasCalQVSCB4(state.programs) : !hasCalQV(state.programs))
    throw Error(std::string("the tables were loaded for ") + name(state.programs) + ", not for " +
                name(program));
  // Zero has to be stopped here: the upper bound in profileOf() would let it through to
  // readModel().
  if (model < 1) throw Error("models are numbered from 1, not " + std::to_string(model));
}

Profile profileOf(const Tables::State& state, const StructureFile& file, Program program, int model) {
  const bool calQVSCB4 = program == Program::calQVSCB4;
  // Thrown as an Error, not returned as a failed profile: asking for model 3 of a structure with 2
  // is a bad request, although it shows only once the file is loaded.
  if (static_cast<std::size_t>(model) > file.modelCount())
    throw Error("the structure has " + std::to_string(file.modelCount()) + " model(s), not " +
                std::to_string(model));
  // Handed to readModel() along with the filter, then passed on with the atoms. The filter depends
  // on the program: calQVSCB4 reads ATOM records only, calQV HETATM records as well.
  std::int32_t Nres = 0;
  const AtomList atoms = file.readModel(
      static_cast<std::size_t>(model), calQVSCB4 ? RecordFilter::AtomOnly : RecordFilter::AtomOrHetatm, Nres);
  StructureScorer scorer(state.tables, 1);
  const ResidueProfile internal = profileResidues(state.tables, scorer, atoms, Nres, calQVSCB4);
  Profile profile;
  profile.program = publicScore(internal.program, calQVSCB4 ? state.natives.calQVSCB4 : state.natives.calQV);
  for (const ResidueEnergy& r : internal.residues)
    profile.residues.push_back({r.chain, r.icode, r.name, r.number, r.distance, r.orientation, r.total});
  return profile;
}

LoadOptions profileLoad(int model, std::uint64_t maxBytes) {
  LoadOptions load;
  // Model 1 needs only the first model loaded; from model 2 on all are loaded, so that
  // modelCount() in profileOf() can be compared with the number asked for.
  load.allModels = model > 1;
  load.maxBytes = maxBytes;
  return load;
}

}  // namespace

// The load runs inside asError within the initializer, so a failure leaves the constructor as an
// Error and no Tables exists without its state.
Tables::Tables(const std::string& folder, Program program)
    : state_(asError([&] { return load(folder, program); })) {}

Tables Tables::search(Program program) {
  // The folder found goes through the ordinary constructor, so a searched folder is checked and
  // loaded exactly as a named one.
  return asError([&] {
    return Tables(findTableFolder(tableSearchPlaces(std::nullopt), neededTables(program)).folder.string(),
                  program);
  });
}

// The references returned here and by fingerprint() and nativesNote() point into the shared state,
// and stay valid while a Tables or Scorer still holds it.
const std::string& Tables::folder() const { return state_->folder; }

Program Tables::programs() const { return state_->programs; }

const std::string& Tables::fingerprint() const { return state_->fingerprint; }

const std::string& Tables::nativesNote() const { return state_->nativesNote; }

std::vector<Score> Tables::scoreFile(const std::string& path, const Options& options) const {
  // Built anew on each call; to score file after file, keep one Scorer and call it instead.
  Scorer scorer(*this);
  return scorer.scoreFile(path, options);
}

std::vector<Score> Tables::scoreText(std::string_view text, const Options& options) const {
  Scorer scorer(*this);
  return scorer.scoreText(text, options);
}

std::vector<Score> Tables::scoreMany(const std::vector<std::string>& paths, std::size_t threads,
                                     const Options& options) const {
  BatchOptions batch;
  // Checked before the batch starts, so a request the tables cannot answer throws before any file
  // is scored.
  batch.score = internalOptions(*state_, options);
  batch.threads = threads != 0 ? threads : tool::defaultThreadCount();
  std::vector<Score> scores;
  // `index` leads back to the path, and a file may add several rows. The vector is filled without
  // a lock and in the order of the calls, so this relies on scoreBatch making them one at a time.
  scoreBatch(state_->tables, paths, batch, [&](std::size_t index, std::vector<ModelScores>& rows) {
    for (Score& score : publicScores(*state_, paths[index], rows)) scores.push_back(std::move(score));
  });
  return scores;
}

// A structure that cannot be read is a failed profile, as it is a failed
// score: the request was sound, the structure is what failed.
template <class Load>
Profile profileOfLoaded(const Tables::State& state, Program program, int model, const Load& load) {
  // Stays outside the try below, so that a bad request throws instead of coming back as a failed
  // profile.
  checkProfileRequest(state, program, model);
  std::optional<StructureFile> file;
  try {
    // Only the loading is guarded. Errors from profileOf() come after the try and reach the caller
    // as exceptions.
    file.emplace(load());
  } catch (const std::bad_alloc&) {
    // Running out of memory says nothing about the structure, so it is not reported as a failed
    // profile.
    throw;
  } catch (const std::exception& error) {
    Profile failed;
    failed.program.error = error.what();
    return failed;
  }
  return profileOf(state, *file, program, model);
}

Profile Tables::profile(const std::string& path, Program program, int model, std::uint64_t maxBytes) const {
  return asError([&] {
    // Loading is passed as a function so that it runs after the request is checked and inside the
    // try that turns its failure into a failed profile.
    return profileOfLoaded(*state_, program, model,
                           [&] { return loadStructureFile(path, profileLoad(model, maxBytes)); });
  });
}

Profile Tables::profileText(std::string_view text, Program program, int model, std::uint64_t maxBytes) const {
  return asError([&] {
    return profileOfLoaded(*state_, program, model, [&] {
      return loadStructureFromMemory(text, "structure text", profileLoad(model, maxBytes));
    });
  });
}

// Copies the shared pointer, so a Scorer keeps the tables alive even when the Tables it was made
// from is gone.
Scorer::Scorer(const Tables& tables)
    : state_(new State{tables.state_, StructureScorer(tables.state_->tables, 4)}) {}

Scorer::~Scorer() = default;
// A moved-from Scorer has no state left: it may be assigned to or destroyed, but not asked to
// score.
Scorer::Scorer(Scorer&&) noexcept = default;
Scorer& Scorer::operator=(Scorer&&) noexcept = default;

std::vector<Score> Scorer::scoreFile(const std::string& path, const Options& options) {
  // The options are converted while the arguments are evaluated, so a refused request throws
  // before the file is opened. The scorer is kept from one call to the next.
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
