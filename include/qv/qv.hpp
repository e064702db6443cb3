// The QV potentials in process: load a count-table set once, then score
// structures (PDB or mmCIF, plain or gzip, from a file or from memory) with
// calQV and calQVSCB4, bit for bit as the programs print them, alone, per
// residue, or many at once on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#if defined(__GNUC__)
#define QV_API __attribute__((visibility("default")))
#else
#define QV_API
#endif

namespace qv {

// A table folder that cannot be used (missing, or a table refused), or a
// request that makes no sense; what() is the message the qv tool prints.
class QV_API Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Program { calQV, calQVSCB4, both };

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
  double distance = 0;             // half of each atom pair's energy, for each of its two residues
  double orientation = 0;          // each block pair's energy, for the residue of its first block
  double total = 0;                // distance + 0.1 x orientation (calQVSCB4), distance (calQV)
};

// A structure's energy shared out over its residues; they add up to
// `program.total` up to rounding. No residues when the program fails.
struct Profile {
  ProgramScore program;
  std::vector<ResidueScore> residues;
};

// A loaded count-table set. Immutable: copies share it, and any number of
// threads may score with it at once.
class QV_API Tables {
 public:
  // The tables of `folder` that `program` needs (data.dat for calQV, qv.dat
  // and scb.dat for calQVSCB4). Throws Error.
  explicit Tables(const std::string& folder, Program program = Program::both);
  // The tables found as `qv` finds them: QV_DATA when set (and then only
  // there), else the installed tables, else the working directory. Throws Error.
  static Tables search(Program program = Program::both);

  const std::string& folder() const;
  Program programs() const;
  // The SHA-256 of the tables' sha256sum listing: what
  // `sha256sum data.dat qv.dat scb.dat | sha256sum` prints in the folder (the
  // tables loaded, in that order). It names the table set a number came from.
  const std::string& fingerprint() const;
  // Empty when every program loaded gives z; else one line saying why one
  // does not (no natives.tsv, or natives scored with other tables: a z
  // against them would be wrong, so there is none).
  const std::string& nativesNote() const;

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

  // One program's energy per residue for model `model` (1 the first). A
  // structure that cannot be read or scored is a profile whose program has
  // ok false and says why; a request the tables cannot answer (both
  // programs, a program not loaded, a model that is not there) throws Error.
  Profile profile(const std::string& path, Program program = Program::calQVSCB4, int model = 1,
                  std::uint64_t maxBytes = std::uint64_t{1} << 30) const;
  Profile profileText(std::string_view text, Program program = Program::calQVSCB4, int model = 1,
                      std::uint64_t maxBytes = std::uint64_t{1} << 30) const;

  struct State;

 private:
  std::shared_ptr<const State> state_;
  friend class Scorer;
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
// started are dropped. Not for use by two threads at once.
class QV_API ScoreStream {
 public:
  // `threads` workers (0: every CPU the process may use); a thread that
  // cannot be started is a worker fewer, and with none next() scores the
  // files itself. Throws Error for a request the tables cannot answer.
  ScoreStream(const Tables& tables, std::size_t threads = 0, const Options& options = {});
  ~ScoreStream();
  ScoreStream(const ScoreStream&) = delete;
  ScoreStream& operator=(const ScoreStream&) = delete;

  void push(const std::string& path);
  // Files pushed whose scores were not yet taken.
  std::size_t pending() const;
  // The scores of the earliest file pushed and not yet taken (one Score per
  // model with allModels), waiting at most `timeoutMs` milliseconds for them:
  // false when they are not ready yet, so that a caller can look at other
  // things (an interrupt) between waits. Throws Error when none is pending.
  bool next(std::vector<Score>& scores, long timeoutMs);
  // The threads that were started.
  std::size_t workers() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The structure files a folder holds, found as `qv score` finds them
// (recursively, in a stable order); a path that is no folder is itself.
QV_API std::vector<std::string> structureFiles(const std::string& path);

// The version of the library, such as "0.3.0".
QV_API const char* version();

}  // namespace qv
