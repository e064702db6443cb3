#include "scoring/stream_each.hpp"

#include <algorithm>
#include <chrono>

#include "scoring/row_stream.hpp"

namespace qv {

void streamEach(const TableSet& tables, const std::vector<std::string>& paths, const StreamOptions& options,
                const std::function<bool(std::size_t, std::vector<Score>&)>& deliver) {
  const std::size_t n = paths.size();
  if (n == 0) return;
  // No more workers than files, and the threads that share one file's models
  // are a share of the rest, so that a run never asks for more threads than
  // it was given.
  const std::size_t workers = std::max<std::size_t>(1, std::min(options.threads, n));
  ScoreOptions perFile = options.score;
  perFile.modelThreads = std::max<std::size_t>(1, options.score.modelThreads / workers);
  const std::size_t window = 4 * workers;
  // Leaving stops the workers: a delivery that says stop or throws costs at
  // most the files in flight.
  RowStream stream(tables, perFile, workers, options.cachedPotentials);
  std::size_t pushed = 0;
  std::vector<Score> rows;
  for (std::size_t index = 0; index < n; ++index) {
    for (; pushed < n && pushed < index + window; ++pushed) stream.push(paths[pushed]);
    while (!stream.next(rows, std::chrono::seconds(1))) {
    }
    if (!deliver(index, rows)) return;
  }
}

}  // namespace qv
