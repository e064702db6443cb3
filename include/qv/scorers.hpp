// Scoring beyond one call of Tables: a scorer of one thread that keeps its
// recent potentials, and a stream of files on threads, taken back in order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qv/error.hpp"
#include "qv/options.hpp"
#include "qv/results.hpp"
#include "qv/tables.hpp"

namespace qv {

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
  // Under an address-space limit (ulimit -v), no more workers than it holds
  // (docs/scoring.md). Throws Error for a request the tables cannot answer.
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

}  // namespace qv
