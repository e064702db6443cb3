// Residue profiles of the public API: a structure's residues with each
// program's share of the energy and their z, and the model kept with them
// to be written back.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/api_errors.hpp"
#include "api/public_results.hpp"
#include "api/residue_z.hpp"
#include "api/tables_state.hpp"
#include "scoring/residue_profile.hpp"
#include "scoring/structure_scorer.hpp"
#include "structure/program_description.hpp"
#include "structure/structure_file.hpp"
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

Profile profileOf(const Tables::State& state, const StructureFile& file, Program program, int model,
                  std::size_t window) {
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
  StructureScorer scorer(state.tables, 1);
  const ResidueProfile internal = profileResidues(scorer, atoms, Nres, program);
  Profile profile;
  profile.program = publicScore(internal.program, nativesFor(state, program));
  for (const ResidueEnergy& r : internal.residues) profile.residues.push_back(publicResidue(r));
  addResidueZ(profile, nativesFor(state, program),
              program == Program::calQVSCB4 ? state.calQVSCB4Residues : state.calQVResidues, window);
  return profile;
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
Profile profileOfLoaded(const Tables::State& state, Program program, int model, std::size_t window,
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
  Profile profile = profileOf(state, *file, program, model, window);
  if (kept != nullptr && profile.program.ok) {
    const auto k = static_cast<std::size_t>(model);
    kept->records = std::string(file->model(k));
    kept->program = program;
    kept->model = model;
    if (!file->chainNames.empty()) kept->chainNames = file->chainNames.at(k - 1);
  }
  return profile;
}

ProfiledModel profiledModel(const Tables::State& state, const std::string& path, Program program, int model,
                            std::uint64_t maxBytes, std::size_t window) {
  auto kept = std::make_shared<ProfiledModel::State>();
  kept->name = path;
  kept->profile = profileOfLoaded(
      state, program, model, window,
      [&] { return loadStructureFile(path, profileLoad(model, maxBytes, true)); }, kept.get());
  return ProfiledModel(std::move(kept));
}

}  // namespace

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
  asError([&] {
    for (const ProfileRequest& request : requests)
      checkProfileRequest(*state_, request.program, request.model);
  });
  forEachItem(requests.size(), threads != 0 ? threads : defaultThreadCount(),
              [&](std::size_t i, std::size_t) {
                const ProfileRequest& request = requests[i];
                std::optional<ProfiledModel> made;
                try {
                  made = profileModel(request.path, request.program, request.model, maxBytes, window);
                } catch (const Error& error) {
                  // What this structure cannot give (a model it lacks) fails it alone.
                  auto failed = std::make_shared<ProfiledModel::State>();
                  failed->name = request.path;
                  failed->profile.program.error = error.what();
                  made.emplace(std::move(failed));
                }
                deliver(i, *made);
              });
}

}  // namespace qv
