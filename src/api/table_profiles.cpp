// Residue profiles of the public API: a structure's residues with each
// program's share of the energy and their z, and the model kept with them
// to be written back.
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "api/api_errors.hpp"
#include "api/public_results.hpp"
#include "api/residue_confidence.hpp"
#include "api/residue_z.hpp"
#include "api/tables_state.hpp"
#include "base/messages.hpp"
#include "scoring/cached_potentials.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/residue_profile.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"
#include "threads/address_space.hpp"
#include "threads/thread_count.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

// A request the tables cannot answer, whatever the structure.
void checkProfileRequest(const Tables::State& state, Program program, int model) {
  if (program == Program::both) throw Error("a profile is of one program: calQV or calQVSCB4");
  if (!runsProgram(state.programs, program)) throw notLoadedFor(state.programs, program);
  if (model < 1) throw Error("models are numbered from 1, not " + std::to_string(model));
}

// A profile the scoring core made, with the program's z and the residues'
// from the natives and residue norms of the tables.
Profile withZs(const Tables::State& state, Profile profile, Program program, std::size_t window) {
  profile.program = withZ(std::move(profile.program), nativesFor(state, program));
  addResidueZ(profile, nativesFor(state, program),
              program == Program::calQVSCB4 ? state.calQVSCB4Residues : state.calQVResidues, window);
  return profile;
}

Profile profileOf(const Tables::State& state, const StructureFile& file, Program program, int model,
                  const ProfileOptions& options) {
  if (static_cast<std::size_t>(model) > file.modelCount())
    throw Error("the structure has " + std::to_string(file.modelCount()) + " model(s), not " +
                std::to_string(model));
  std::int32_t Nres = 0;
  AtomList atoms;
  try {
    atoms = file.readModel(static_cast<std::size_t>(model), describe(program).records, Nres);
  } catch (const InputError& error) {
    // As a structure that cannot be read: the structure failed, not the request.
    Profile failed;
    failed.program.error = error.what();
    return failed;
  }
  StructureScorer scorer(state.tables, kPotentialsForOneStructure);
  Profile profile = withZs(state, profileResidues(scorer, atoms, Nres, program), program, options.window);
  if (options.confidence == Confidence::bFactor && profile.program.ok)
    addResidueConfidence(profile, file, static_cast<std::size_t>(model));
  return profile;
}

// The model's records and whole chain IDs, for writing it back.
void keepModel(const StructureFile& file, Program program, int model, ProfiledModel::State& kept) {
  const auto k = static_cast<std::size_t>(model);
  kept.records = std::string(file.model(k));
  kept.program = program;
  kept.model = model;
  if (!file.chainNames.empty()) kept.chainNames = file.chainNames.at(k - 1);
  if (!file.quality.empty()) kept.quality = file.quality.at(k - 1);
}

// Whole chain IDs only for a model to be written back.
LoadOptions profileLoad(int model, std::uint64_t maxBytes, bool kept = false) {
  LoadOptions load;
  load.allModels = model > 1;
  load.maxBytes = maxBytes;
  load.chainNames = kept;
  return load;
}

// A structure that cannot be read is a failed profile, as it is a failed
// score: the request was sound, the structure is what failed. With `kept`,
// the model profiled is kept there too.
template <class Load>
Profile profileOfLoaded(const Tables::State& state, Program program, int model, const ProfileOptions& options,
                        const Load& load, ProfiledModel::State* kept = nullptr) {
  checkProfileRequest(state, program, model);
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
  Profile profile = profileOf(state, *file, program, model, options);
  if (kept != nullptr && profile.program.ok) keepModel(*file, program, model, *kept);
  return profile;
}

// A profile whose program failed for `why`, with nothing kept to write back.
ProfiledModel failedProfile(const std::string& path, const std::string& why) {
  auto failed = std::make_shared<ProfiledModel::State>();
  failed->name = path;
  failed->profile.program.error = why;
  return ProfiledModel(std::move(failed));
}

ProfiledModel profiledModel(const Tables::State& state, const std::string& path, Program program, int model,
                            const ProfileOptions& options) {
  auto kept = std::make_shared<ProfiledModel::State>();
  kept->name = path;
  kept->profile = profileOfLoaded(
      state, program, model, options,
      [&] { return loadStructureFile(path, profileLoad(model, options.maxBytes, true)); }, kept.get());
  return ProfiledModel(std::move(kept));
}

// The first model of a file scored with `programs` and profiled with the
// first that scores it of calQVSCB4 and calQV: the profile's sharing walk is
// that program's score (the same additions in the same order), and the other
// program is scored as scoreStructureFile scores it. A file that cannot be
// read fails the score as it does there; memory that runs out throws, for
// the caller to try again with more of it, and fail as out of memory last.
ScoredModel scoreAndProfile(const Tables::State& state, const std::string& path, StructureScorer& scorer,
                            const ProfileOptions& options) {
  Score row;
  std::optional<Profile> internal;
  Program profiled = Program::calQVSCB4;
  std::optional<StructureFile> file;
  try {
    file.emplace(loadStructureFile(path, profileLoad(1, options.maxBytes, true)));
    row.model = 1;
    std::int32_t calQVNres = 0, calQVSCB4Nres = 0;
    AtomList calQVAtoms, calQVSCB4Atoms;
    // An atom one program cannot use fails that program alone, as in
    // scoreStructureFile: the other may not read that atom at all.
    const auto read = [&](Program program, AtomList& atoms, std::int32_t& Nres,
                          std::optional<ProgramScore>& result) {
      try {
        atoms = file->readModel(1, describe(program).records, Nres);
        return true;
      } catch (const InputError& error) {
        result.emplace();
        result->error = error.what();
        return false;
      }
    };
    const bool calQV = runsCalQV(state.programs) && read(Program::calQV, calQVAtoms, calQVNres, row.calQV);
    const bool calQVSCB4 = runsCalQVSCB4(state.programs) &&
                           read(Program::calQVSCB4, calQVSCB4Atoms, calQVSCB4Nres, row.calQVSCB4);
    if (calQVSCB4) {
      internal = profileResidues(scorer, calQVSCB4Atoms, calQVSCB4Nres, Program::calQVSCB4);
      row.calQVSCB4 = internal->program;
      if (!internal->program.ok) internal.reset();
    }
    if (calQV && !internal) {
      profiled = Program::calQV;
      internal = profileResidues(scorer, calQVAtoms, calQVNres, Program::calQV);
      row.calQV = internal->program;
      if (!internal->program.ok) internal.reset();
    } else if (calQV) {
      row.calQV = scorer.scoreCalQVBeside(calQVAtoms, calQVNres, calQVSCB4Atoms, calQVSCB4Nres,
                                          internal->program.distance);
    }
    setOutcome(row);
    if (options.confidence == Confidence::bFactor) readConfidence(*file, 1, row);
  } catch (const InputError& error) {
    row = failedScore(error.what());
    internal.reset();
  }
  ScoredModel made;
  made.score = publicScores(state, path, {std::move(row)}).at(0);
  if (internal) {
    auto kept = std::make_shared<ProfiledModel::State>();
    kept->name = path;
    kept->profile = withZs(state, std::move(*internal), profiled, options.window);
    if (options.confidence == Confidence::bFactor) addResidueConfidence(kept->profile, *file, 1);
    keepModel(*file, profiled, 1, *kept);
    made.profiled.emplace(std::move(kept));
    made.profiledProgram = profiled;
  }
  return made;
}

// Each of `count` items made by `make(index, worker)` on `workers` of the
// pool until memory runs short on one: from then the workers take no more.
// What ran out and what was left are marked in the list returned, for the
// caller to make afterwards on its own thread alone, with the others' memory
// and stacks given back, and to fail as out of memory only then.
template <class Make>
std::vector<char> eachUntilMemoryShort(std::size_t count, std::size_t workers, const Make& make,
                                       const std::function<bool(std::size_t)>& setUp = nullptr) {
  std::vector<char> later(count, 0);
  std::atomic<bool> memoryShort{false};
  forEachItem(
      count, workers,
      [&](std::size_t i, std::size_t worker) {
        if (!memoryShort) try {
            make(i, worker);
            return;
          } catch (const std::bad_alloc&) {
            memoryShort = true;
          }
        later[i] = 1;
      },
      setUp);
  return later;
}

}  // namespace

Profile Tables::profile(const std::string& path, Program program, int model,
                        const ProfileOptions& options) const {
  return asError([&] {
    return profileOfLoaded(*state_, program, model, options,
                           [&] { return loadStructureFile(path, profileLoad(model, options.maxBytes)); });
  });
}

Profile Tables::profileText(std::string_view text, Program program, int model,
                            const ProfileOptions& options) const {
  return asError([&] {
    return profileOfLoaded(*state_, program, model, options, [&] {
      return loadStructureFromMemory(text, "structure text", profileLoad(model, options.maxBytes));
    });
  });
}

ProfiledModel Tables::profileModel(const std::string& path, Program program, int model,
                                   const ProfileOptions& options) const {
  return asError([&] { return profiledModel(*state_, path, program, model, options); });
}

void Tables::profileEach(const std::vector<ProfileRequest>& requests,
                         const std::function<void(std::size_t, ProfiledModel&)>& deliver, std::size_t threads,
                         const ProfileOptions& options) const {
  asError([&] {
    for (const ProfileRequest& request : requests)
      checkProfileRequest(*state_, request.program, request.model);
  });
  const auto makeAndDeliver = [&](std::size_t i) {
    const ProfileRequest& request = requests[i];
    std::optional<ProfiledModel> made;
    try {
      made = profileModel(request.path, request.program, request.model, options);
    } catch (const Error& error) {
      // What this structure cannot give (a model it lacks) fails it alone.
      made.emplace(failedProfile(request.path, error.what()));
    }
    deliver(i, *made);
  };
  // Under an address-space limit, no more workers than it holds.
  const std::vector<char> later = eachUntilMemoryShort(
      requests.size(), workersWithinAddressSpace(threads != 0 ? threads : defaultThreadCount()),
      [&](std::size_t i, std::size_t) { makeAndDeliver(i); });
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!later[i]) continue;
    try {
      makeAndDeliver(i);
    } catch (const std::bad_alloc&) {
      ProfiledModel failed = failedProfile(requests[i].path, messages::kOutOfMemory);
      deliver(i, failed);
    }
  }
}

void Tables::scoreAndProfileEach(const std::vector<std::string>& paths,
                                 const std::function<void(std::size_t, ScoredModel&)>& deliver,
                                 std::size_t threads, const ProfileOptions& options) const {
  // Under an address-space limit, no more workers than it holds.
  const std::size_t workers = workersWithinAddressSpace(threads != 0 ? threads : defaultThreadCount());
  // A scorer per worker keeps the potentials of the residue counts it met.
  std::vector<std::optional<StructureScorer>> scorers(itemWorkers(paths.size(), workers));
  const std::vector<char> later = eachUntilMemoryShort(
      paths.size(), workers,
      [&](std::size_t i, std::size_t worker) {
        ScoredModel made =
            asError([&] { return scoreAndProfile(*state_, paths[i], *scorers[worker], options); });
        deliver(i, made);
      },
      [&](std::size_t worker) {
        try {
          scorers[worker].emplace(state_->tables, kPotentialsPerReportWorker);
        } catch (const std::bad_alloc&) {
          if (worker != 0) return false;
          throw;
        }
        return true;
      });
  if (std::find(later.begin(), later.end(), 1) == later.end()) return;
  scorers.clear();
  std::optional<StructureScorer> alone;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!later[i]) continue;
    std::optional<ScoredModel> made;
    try {
      if (!alone) alone.emplace(state_->tables, kPotentialsPerReportWorker);
      made = asError([&] { return scoreAndProfile(*state_, paths[i], *alone, options); });
    } catch (const std::bad_alloc&) {
      alone.reset();
      made.emplace();
      made->score = publicScores(*state_, paths[i], {failedScore(messages::kOutOfMemory)}).at(0);
    }
    deliver(i, *made);
  }
}

}  // namespace qv
