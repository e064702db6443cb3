// The QV potentials in process: load a count-table set once, then score
// structures (PDB or mmCIF, plain or gzip, from a file or from memory) with
// calQV and calQVSCB4, bit for bit as the programs print them, alone, per
// residue, or many at once on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv/error.hpp"
#include "qv/program.hpp"

namespace qv {

// What one program makes of a structure.
struct ProgramScore {
  bool ok = false;    // false: the program fails on it, saying `error`
  std::string error;  // the program's own message
  std::int32_t Nres = 0;
  std::size_t atoms = 0;
  double distance = 0;     // the distance term
  double orientation = 0;  // the orientation term (calQVSCB4 only)
  double total = 0;        // the number the program prints
  // (total / Nres - expected) / spread against the natives of the table set
  // at this size (natives.tsv beside the tables); none without natives.
  std::optional<double> z;
};

// One model of one structure, as a row of `qv score`.
struct Score {
  std::string path;  // as given; empty for a structure from memory
  int model = 0;     // 1 for the first model; 0 when the structure could not be read
  std::optional<ProgramScore> calQV, calQVSCB4;  // the programs asked for, once the structure is read
  bool ok = false;                               // every program asked for gave an energy
  std::string error;  // what failed: the structure, or each program's message after its name
};

struct Options {
  Program program = Program::both;
  bool allModels = false;                           // every model, not only the first the programs read
  std::uint64_t maxBytes = std::uint64_t{1} << 30;  // the most a structure may hold decompressed
};

struct ResidueScore {
  std::string chain, icode, name;  // as read, blanks trimmed
  int residue = 0;                 // residue sequence number
  // The run of a chain the residue lies in, from 0 in file order: a TER
  // record or a new chain ID starts the next, so that two copies of a chain
  // under one chain ID are two runs. A gap in the chain does not.
  int chainRun = 0;
  double distance = 0;     // half of each atom pair's energy, for each of its two residues
  double orientation = 0;  // each block pair's energy, for the residue of its first block
  double total = 0;        // distance + 0.1 x orientation (calQVSCB4), distance (calQV)
  // (total - e(N) - mean) / spread: e(N) the natives' energy per residue at
  // the structure's size, mean and spread those of natives' residues of this
  // name about it (residues.tsv beside the tables); 0 is a native's typical
  // residue, positive is worse. None without residues.tsv of these tables.
  std::optional<double> z;
  std::optional<double> localZ;  // the mean z over the profile's window of residues, within its chain run
};

// A structure's energy shared out over its residues; they add up to
// `program.total` up to rounding. No residues when the program fails.
struct Profile {
  ProgramScore program;
  std::vector<ResidueScore> residues;
};

// The residues a window of `window` spans: an even window one more, so that
// it centres on a residue, and at least one.
QV_API std::size_t oddWindow(std::size_t window);
// Means of `values` over oddWindow(window) residues centred on each, cut
// short at the ends of chain runs: a run is consecutive values of one key
// (one per value), and residues of different runs are never mixed. localZ
// is this mean of z over ResidueScore::chainRun; the profile plots it of
// energies. With chain IDs as keys, copies of a chain under one ID are one.
QV_API std::vector<double> windowMeans(const std::vector<int>& chainRuns, const std::vector<double>& values,
                                       std::size_t window);
QV_API std::vector<double> windowMeans(const std::vector<std::string>& chains,
                                       const std::vector<double>& values, std::size_t window);
// Each residue's chainRun, the keys windowMeans takes.
QV_API std::vector<int> chainRuns(const std::vector<ResidueScore>& residues);

// A residue whose atoms come in several pieces in the file, other
// residues' records between them (a record out of order, such as its N
// after the next residue's): the scorers take each piece as a residue, and
// the profile lists each as a row of its own.
struct SplitResidue {
  std::string name;  // "GLN A:1", "GLU 52A"
  std::size_t pieces = 0;
};

enum class StructureFormat { pdb, mmcif };

// What the values written on a structure are, as mmCIF's quality tables
// name them: a short name ("energy", "local_z") and a sentence.
struct StructureValues {
  std::string name = "energy";
  std::string description = "energy of the residue (kcal/mol)";
};

// A profile with the model it was made of, read once for both, so that the
// model can be written back with a value per residue in every atom's
// B-factor, which molecular viewers colour by (PyMOL's spectrum b,
// ChimeraX's color bfactor). Copies share the model.
class QV_API ProfiledModel {
 public:
  const Profile& profile() const;
  Profile& profile();
  // The model's residues that the profile lists in several rows, in the
  // order they start: records of another residue that its program reads lie
  // between their pieces (records it skips, such as HETATM for calQVSCB4,
  // split nothing).
  std::vector<SplitResidue> splitResidues() const;
  // The model, every atom in its order and place, with the value of its
  // residue's row of the profile (`values[i]` for row i). PDB: as each
  // atom's B-factor (0 for a residue with no row: water, a ligand the
  // program left out), with as many decimals as fit the columns. mmCIF: the
  // B-factors as read (a predictor's confidence), the whole chain IDs of an
  // mmCIF file, and ModelCIF quality tables with the model's z, each
  // residue's value (named by `what`) and its local_z. Throws Error unless
  // there is one value per row and the profile is ok, InputError for records
  // that cannot be read back, OutputError for those that cannot be written.
  std::string structureText(const std::vector<double>& values, StructureFormat format,
                            const StructureValues& what = {}) const;

  // Made by Tables::profileModel and Tables::profileEach.
  struct State;
  explicit ProfiledModel(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> state_;
};

// One profile for Tables::profileEach to make.
struct ProfileRequest {
  std::string path;
  Program program = Program::calQVSCB4;
  int model = 1;  // 1 for the first
};

struct ProgramField;

// One field of a score's row, as `qv score` writes it: the columns are path,
// model, then for each program asked for its Nres, atoms, distance,
// orientation (calQVSCB4 only) and total, then each program's z, then
// status and error (the order of programFields()).
struct ScoreField {
  enum class Kind { text, count, energy, z };
  std::string column;                   // the column's name in qv score's header
  Kind kind = Kind::text;               // energies have six decimals, z three
  std::optional<double> number;         // count, energy or z; none when the field is empty
  std::string text;                     // path, status and error
  Program program = Program::both;      // whose field: calQV or calQVSCB4; both for the row's own
  const ProgramField* field = nullptr;  // the program's field; null for the row's own
};

// One number of what a program makes of a structure, in the one table that
// every output of a score lays its programs' fields out from: qv score's
// columns (<program>_<name>) and JSON Lines (<name> in the program's
// object), the report page's data and the Python module's ProgramScore.
struct ProgramField {
  const char* name;       // "Nres", "total", "z"
  ScoreField::Kind kind;  // count, energy or z
  std::variant<std::int32_t ProgramScore::*, std::size_t ProgramScore::*, double ProgramScore::*,
               std::optional<double> ProgramScore::*>
      member;
  bool orientationOnly = false;  // a field only of a program with an orientation term (calQVSCB4)
  bool afterPrograms = false;    // its columns follow every program's others (z), not its own
  bool onPage = false;           // in the report page's data, which is kept small
  const char* what = "";         // what it holds, as a sentence
};
// Every field of a ProgramScore but ok and error, in the order of the columns.
QV_API const std::vector<ProgramField>& programFields();
// The field's value in `score`: none for an empty optional (z without natives).
QV_API std::optional<double> fieldValue(const ProgramScore& score, const ProgramField& field);

// The result of `program` in a score; throws Error for Program::both.
QV_API const std::optional<ProgramScore>& programResult(const Score& score, Program program);

// The fields of a score, for the programs of `programs`. A program's energies
// and z are empty when it failed, all its fields when it did not run.
QV_API std::vector<ScoreField> scoreFields(const Score& score, Program programs);

// One native structure of a table set and what one program made of it.
struct NativeScore {
  std::string name;  // its file name
  std::int32_t Nres = 0;
  double total = 0;
};

// The natives of a table set that one program's z is measured against: how
// their energy per residue depends on their size, and where each lies.
class QV_API Natives {
 public:
  // Every native the program scored, in the order of natives.tsv.
  const std::vector<NativeScore>& scores() const;
  // The natives the size model was fitted to.
  std::size_t fitted() const;
  // What a native of `residues` residues is expected to score per residue,
  // and the spread about it (kcal/mol per residue).
  double expectedPerResidue(double residues) const;
  double spread() const;
  // (total / Nres - expected) / spread.
  double z(std::int32_t Nres, double total) const;

  // Made by Tables::natives.
  struct State;
  explicit Natives(std::shared_ptr<const State> state);

 private:
  std::shared_ptr<const State> state_;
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
  std::optional<double> strainedLocalZ(Program program, std::size_t window = 9) const;

  // One program's energy per residue for model `model` (1 the first). A
  // structure that cannot be read or scored is a profile whose program has
  // ok false and says why; a request the tables cannot answer (both
  // programs, a program not loaded, a model that is not there) throws Error.
  // localZ is over `window` residues (made odd) centred on each.
  Profile profile(const std::string& path, Program program = Program::calQVSCB4, int model = 1,
                  std::uint64_t maxBytes = std::uint64_t{1} << 30, std::size_t window = 9) const;
  Profile profileText(std::string_view text, Program program = Program::calQVSCB4, int model = 1,
                      std::uint64_t maxBytes = std::uint64_t{1} << 30, std::size_t window = 9) const;

  // A profile as profile() makes it, with its model kept to write back.
  ProfiledModel profileModel(const std::string& path, Program program = Program::calQVSCB4, int model = 1,
                             std::uint64_t maxBytes = std::uint64_t{1} << 30, std::size_t window = 9) const;
  // Every request on `threads` workers of the pool that scores (0: every
  // CPU the process may use), each ProfiledModel handed to
  // `deliver(index, model)` once, on the worker that made it: several at
  // once, in no set order. A structure that cannot be read or profiled is a
  // profile whose program has ok false and says why; a request the tables
  // cannot answer for any structure (both programs, a program not loaded, a
  // model below 1) throws Error before any work starts, and an exception
  // from `deliver` stops the workers and is rethrown.
  void profileEach(const std::vector<ProfileRequest>& requests,
                   const std::function<void(std::size_t index, ProfiledModel& model)>& deliver,
                   std::size_t threads = 0, std::uint64_t maxBytes = std::uint64_t{1} << 30,
                   std::size_t window = 9) const;

  struct State;

 private:
  explicit Tables(std::shared_ptr<const State> state);
  std::shared_ptr<const State> state_;
  friend class Scorer;
  friend class ScoreStream;
};

// Scores structures one after another on one thread, keeping the distance
// potentials of recent residue counts, so many models of one sequence
// (sampling, design) build their potential once. Not for use by two threads
// at once: give each thread its own.
class QV_API Scorer {
 public:
  explicit Scorer(const Tables& tables);
  ~Scorer();
  Scorer(Scorer&&) noexcept;
  Scorer& operator=(Scorer&&) noexcept;

  std::vector<Score> scoreFile(const std::string& path, const Options& options = {});
  std::vector<Score> scoreText(std::string_view text, const Options& options = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Structure files scored on threads as they are given, their scores taken
// back in the order given: a stream of any length in the memory of the files
// in flight, which the caller bounds by how far ahead it pushes. Workers
// stop when it is destroyed: a file being scored is finished, files not yet
// started are dropped. Not for use by two threads at once. Its workers are
// threads of the process that made it: in a child forked while it is alive,
// push(), pending() and next() throw Error (a new stream works there), and
// destroying it lets the parent's threads be, unjoined.
class QV_API ScoreStream {
 public:
  // At most `threads` workers (0: every CPU the process may use), started
  // as files are pushed, no more than files pending, so a few files run on
  // a few threads however many are allowed. A thread that cannot be started
  // is a worker fewer, and with none next() scores the files itself. A file
  // that runs out of memory is given to another worker, and its own leaves,
  // freeing its stack: a file is out of memory only with one worker left.
  // Throws Error for a request the tables cannot answer.
  ScoreStream(const Tables& tables, std::size_t threads = 0, const Options& options = {});
  ~ScoreStream();
  ScoreStream(const ScoreStream&) = delete;
  ScoreStream& operator=(const ScoreStream&) = delete;

  void push(const std::string& path);
  // Files pushed whose scores were not yet taken.
  std::size_t pending() const;
  // The scores of the earliest file pushed and not yet taken (one Score per
  // model with allModels), waiting at most `timeoutMs` milliseconds for them
  // (a year for any longer): false when they are not ready yet, so that a
  // caller can look at other things (an interrupt) between waits. Throws
  // Error when none is pending; memory running out as the scores are built
  // throws std::bad_alloc and loses that file's scores, the stream going on
  // with the next.
  bool next(std::vector<Score>& scores, long timeoutMs);
  // The threads started so far.
  std::size_t workers() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The structure files a folder holds, found as `qv score` finds them
// (recursively, in a stable order); a path that is no folder is itself.
QV_API std::vector<std::string> structureFiles(const std::string& path);

// The threads a batch runs when given 0: every CPU the process may use,
// which a CPU affinity mask (taskset, a batch scheduler) may cut below the
// cores of the machine.
QV_API std::size_t defaultThreads();

// share/qv of the installation the library belongs to, where the tables,
// their natives and residue norms, and the report's 3D viewer are installed
// (Tables::search looks there first). It need not exist.
QV_API std::string installedDataFolder();
// The data folder of the source tree the library was built from, when the
// running program is in its build tree (a build tree's qv finds its tables
// there); nullopt anywhere else.
QV_API std::optional<std::string> sourceDataFolder();

// The whole of an input file that is not a structure (a list of paths, a
// label file), read as qv reads every input: only a regular file, so that a
// FIFO or a device never leaves the reader waiting. False when refused, with
// `why` ("No such file or directory", "is a directory", "not a regular
// file").
QV_API bool readInputFile(const std::string& path, std::string& text, std::string& why);

// The version of the library, such as "0.3.0".
QV_API const char* version();

}  // namespace qv
