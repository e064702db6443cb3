// Structure files scored by workers as they are pushed, their rows taken back
// in the order pushed: each file as soon as it and every file before it are
// done, never held up by a later file however long it takes. Memory is that
// of the files in flight, which the caller bounds by how far ahead it pushes.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "scoring/cached_potentials.hpp"
#include "scoring/file_scores.hpp"
#include "scoring/table_set.hpp"

namespace qv {

class RowStream {
 public:
  // At most `workers` threads, started by options.threadStarter as files are
  // pushed, one for each file pending: a stream of few files runs few. One
  // that cannot be started is a worker fewer (and none is tried after it),
  // and with none next() scores the files itself. A file that runs out of
  // memory goes back to the queue and its worker leaves, giving back its
  // stack, and no worker is started after: a file is out of memory only
  // when it is so with one worker left. push() and next() are called by one
  // thread at a time.
  // Each worker keeps `cachedPotentials` potentials, one per residue count
  // and program. The tables must outlive the queue.
  RowStream(const TableSet& tables, const ScoreOptions& options, std::size_t workers,
            std::size_t cachedPotentials = kPotentialsPerWorker);
  // Stops the workers: a file being scored is finished, files not yet
  // started are dropped, and every thread is joined before it returns.
  ~RowStream();
  RowStream(const RowStream&) = delete;
  RowStream& operator=(const RowStream&) = delete;

  // Throws std::bad_alloc when memory is too short to queue the file, which
  // is then not pushed; once pushed, a file ends as its rows however short
  // memory runs.
  void push(std::string path);
  // Files pushed whose rows were not yet taken.
  std::size_t pending() const;
  // The rows of the earliest file pushed and not yet taken, waiting at most
  // `timeout` for them; false when they are not ready yet. A file that
  // cannot be read or scored is one failed row, never an exception. Throws Error
  // when no file is pending.
  bool next(std::vector<Score>& rows, std::chrono::milliseconds timeout);
  // Threads that were started.
  std::size_t workers() const;
  // Made by a parent process before this one was forked from it: its
  // workers are not here, and push(), pending() and next() throw Error
  // rather than wait on them for ever. Destroying it lets go of its threads
  // and locks without joining or touching them.
  bool inherited() const;

 private:
  void refuseIfInherited() const;

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace qv
