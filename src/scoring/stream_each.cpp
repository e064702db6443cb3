#include "scoring/stream_each.hpp"

#include <algorithm>
#include <chrono>
#include <new>

#include "base/messages.hpp"
#include "scoring/row_stream.hpp"
#include "threads/address_space.hpp"

namespace qv {

void streamEach(const TableSet& tables, const std::vector<std::string>& paths, const StreamOptions& options,
                const std::function<bool(std::size_t, std::vector<Score>&)>& deliver) {
  const std::size_t n = paths.size();
  if (n == 0) return;
  // No more workers than files, and the threads that share one file's models
  // are a share of the rest, so that a run never asks for more threads than
  // it was given.
  // Under an address-space limit, no more threads than it holds.
  const std::size_t threads = workersWithinAddressSpace(options.threads);
  const std::size_t workers = std::max<std::size_t>(1, std::min(threads, n));
  ScoreOptions perFile = options.score;
  perFile.modelThreads = std::max<std::size_t>(1, std::min(options.score.modelThreads, threads) / workers);
  const std::size_t window = 4 * workers;
  // Leaving stops the workers: a delivery that says stop or throws costs at
  // most the files in flight.
  RowStream stream(tables, perFile, workers, options.cachedPotentials);
  // The row of a file that could not even be queued, made before memory
  // can run short.
  std::vector<Score> unqueued;
  unqueued.reserve(1);
  std::size_t pushed = 0;
  std::vector<Score> rows;
  for (std::size_t index = 0; index < n; ++index) {
    try {
      for (; pushed < n && pushed < index + window; ++pushed) stream.push(paths[pushed]);
    } catch (const std::bad_alloc&) {
      // Pushed again once a file in flight is done and has given back its
      // memory; with none in flight the file is out of memory.
      if (stream.pending() == 0) {
        unqueued.clear();
        unqueued.emplace_back().error = messages::kOutOfMemory;
        ++pushed;
        if (!deliver(index, unqueued)) return;
        continue;
      }
    }
    while (!stream.next(rows, std::chrono::seconds(1))) {
    }
    if (!deliver(index, rows)) return;
  }
}

}  // namespace qv
