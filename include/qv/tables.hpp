// A count-table set loaded once, scoring and profiling structures from
// files or memory, alone or many at once on several threads; and the
// structure files of a folder as it finds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv/error.hpp"
#include "qv/natives.hpp"
#include "qv/options.hpp"
#include "qv/profiles.hpp"
#include "qv/program.hpp"
#include "qv/results.hpp"

namespace qv {

// One profile for Tables::profileEach to make.
struct ProfileRequest {
  std::string path;
  Program program = Program::calQVSCB4;
  int model = 1;  // 1 for the first
};

// A model scored and profiled from one reading of its file (see
// Tables::scoreAndProfileEach).
struct ScoredModel {
  Score score;
  // The profile of calQVSCB4, or of calQV when only calQV scored the model;
  // none when no program did.
  std::optional<ProfiledModel> profiled;
  Program profiledProgram = Program::calQVSCB4;  // whose profile it is
};

// A loaded count-table set. Immutable: copies share it, and any number of
// threads may score with it at once.
class QV_API Tables {
 public:
  // The tables of `folder` that `program` needs (data.dat for calQV, qv.dat
  // and scb.dat for calQVSCB4). Throws Error.
  explicit Tables(const std::string& folder, Program program = Program::both);
  // The tables found as `qv` finds them: the folder `named` by the user (a
  // --data option) when given, else QV_DATA when set (and then only
  // there), else the installed tables, else the working directory. Throws
  // TableError.
  static Tables search(Program program = Program::both,
                       const std::optional<std::string>& named = std::nullopt);

  const std::string& folder() const;
  // How the folder was found: "--data", "QV_DATA", "installed data folder",
  // "working directory", "source tree", or "folder" when given to the
  // constructor.
  const std::string& foundAs() const;
  Program programs() const;
  // The SHA-256 of the tables' sha256sum listing: what
  // `sha256sum data.dat qv.dat scb.dat | sha256sum` prints in the folder (the
  // tables loaded, in that order). It names the table set a number came from.
  const std::string& fingerprint() const;
  // Empty when every program loaded gives z; else one line saying why one
  // does not (no natives.tsv, or natives scored with other tables: a z
  // against them would be wrong, so there is none).
  const std::string& nativesNote() const;
  // Empty when every program loaded that gives z also gives each residue's
  // z and localZ; else one line saying why one does not (no residues.tsv,
  // or norms made with other tables).
  const std::string& residueNormsNote() const;

  // The first model of a file (every model with allModels: one Score each).
  // A structure that cannot be read or scored is a Score with ok false.
  std::vector<Score> scoreFile(const std::string& path, const Options& options = {}) const;
  // The same for the contents of a structure file held in memory.
  std::vector<Score> scoreText(std::string_view text, const Options& options = {}) const;
  // Every file on `threads` threads (0: every CPU the process may use), one
  // entry per file, in input order; with allModels, the models of a file in
  // order, one after another.
  std::vector<Score> scoreMany(const std::vector<std::string>& paths, std::size_t threads = 0,
                               const Options& options = {}) const;
  // Every file on `threads` workers (0: every CPU the process may use), each
  // file's scores handed to `deliver(index, scores)` on the calling thread
  // in input order, as soon as the file and every file before it are done:
  // index + 1 of paths.size() is the progress. `deliver` returns false (or
  // throws) to stop: the workers then finish the files they hold, start no
  // other, and are gone when scoreEach returns. Memory holds a few files per
  // worker, however long the list.
  void scoreEach(const std::vector<std::string>& paths,
                 const std::function<bool(std::size_t index, std::vector<Score>& scores)>& deliver,
                 std::size_t threads = 0, const Options& options = {}) const;

  // The natives `program` (calQV or calQVSCB4) gives z against; nullopt
  // when it gives none (see nativesNote).
  std::optional<Natives> natives(Program program) const;

  // The natives' 95th percentile of localZ over `window` residues (made
  // odd) for `program` (calQV or calQVSCB4): a residue above it is strained.
  // None without residues.tsv of these tables, or for a window of more than
  // 21 residues (or an older residues.tsv).
  std::optional<double> strainedLocalZ(Program program, std::size_t window = kDefaultWindow) const;

  // One program's energy per residue for model `model` (1 the first). A
  // structure that cannot be read or scored is a profile whose program has
  // ok false and says why; a request the tables cannot answer (both
  // programs, a program not loaded, a model that is not there) throws Error.
  // localZ is over options.window residues (made odd) centred on each.
  Profile profile(const std::string& path, Program program = Program::calQVSCB4, int model = 1,
                  const ProfileOptions& options = {}) const;
  Profile profileText(std::string_view text, Program program = Program::calQVSCB4, int model = 1,
                      const ProfileOptions& options = {}) const;

  // A profile as profile() makes it, with its model kept to write back.
  ProfiledModel profileModel(const std::string& path, Program program = Program::calQVSCB4, int model = 1,
                             const ProfileOptions& options = {}) const;
  // Every request on `threads` workers of the pool that scores (0: every
  // CPU the process may use), each ProfiledModel handed to
  // `deliver(index, model)` once, on the worker that made it: several at
  // once, in no set order. A structure that cannot be read or profiled is a
  // profile whose program has ok false and says why; a request the tables
  // cannot answer for any structure (both programs, a program not loaded, a
  // model below 1) throws Error before any work starts, and an exception
  // from `deliver` stops the workers and is rethrown. Once memory runs out
  // on a worker (in `deliver` too, which is then called again for that
  // request), the workers take no more requests, and what ran out or was
  // left is made afterwards on the calling thread alone, a profile failing
  // as "Out of memory" only there; under an address-space limit, no more
  // workers than it holds.
  void profileEach(const std::vector<ProfileRequest>& requests,
                   const std::function<void(std::size_t index, ProfiledModel& model)>& deliver,
                   std::size_t threads = 0, const ProfileOptions& options = {}) const;
  // The first model of every file scored with the programs of the tables, as
  // scoreEach scores it, and profiled as profileModel profiles it, the file
  // read once: the profiled program's score is the walk that shares its
  // energy out. On `threads` workers (0: every CPU the process may use), each
  // result handed to `deliver(index, model)` once, on the worker that made
  // it, in no set order; an exception from `deliver` stops the workers and
  // is rethrown. Memory running short shrinks the work to the calling thread
  // as in profileEach.
  void scoreAndProfileEach(const std::vector<std::string>& paths,
                           const std::function<void(std::size_t index, ScoredModel& model)>& deliver,
                           std::size_t threads = 0, const ProfileOptions& options = {}) const;

  struct State;

 private:
  explicit Tables(std::shared_ptr<const State> state);
  std::shared_ptr<const State> state_;
  friend class Scorer;
  friend class ScoreStream;
};

// The structure files a folder holds, found as `qv score` finds them
// (recursively, in a stable order); a path that is no folder is itself.
QV_API std::vector<std::string> structureFiles(const std::string& path);

}  // namespace qv
