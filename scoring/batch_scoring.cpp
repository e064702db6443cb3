#include "scoring/batch_scoring.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace qv {

namespace {

std::vector<ModelScores> scoreGuarded(const std::string& path, StructureScorer& scorer,
                                      const ScoreOptions& options) {
  try {
    return scoreStructureFile(path, scorer, options);
  } catch (const std::bad_alloc&) {
    ModelScores failed;
    failed.fileError = "Out of memory";
    return {failed};
  } catch (const std::exception& error) {
    ModelScores failed;
    failed.fileError = error.what();
    return {failed};
  }
}

}  // namespace

void scoreBatch(const TableSet& tables, const std::vector<std::string>& paths, const BatchOptions& options,
                const std::function<void(std::size_t, std::vector<ModelScores>&)>& deliver) {
  const std::size_t n = paths.size();
  const std::size_t threads = std::max<std::size_t>(1, std::min(options.threads, n));
  const std::size_t window = 8 * threads;

  std::mutex mutex;
  std::condition_variable done, room;
  std::vector<std::optional<std::vector<ModelScores>>> slots(window);
  std::size_t claimed = 0, delivered = 0;
  bool stop = false;

  const auto work = [&] {
    StructureScorer scorer(tables, options.cachedPotentials);
    for (;;) {
      std::size_t index;
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] { return stop || claimed == n || claimed < delivered + window; });
        if (stop || claimed == n) return;
        index = claimed++;
      }
      std::vector<ModelScores> rows = scoreGuarded(paths[index], scorer, options.score);
      {
        std::lock_guard lock(mutex);
        slots[index % window] = std::move(rows);
      }
      done.notify_one();
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);

  // A delivery that throws stops the workers before the exception leaves.
  try {
    for (; delivered < n;) {
      std::vector<ModelScores> rows;
      {
        std::unique_lock lock(mutex);
        auto& slot = slots[delivered % window];
        done.wait(lock, [&] { return slot.has_value(); });
        rows = std::move(*slot);
        slot.reset();
      }
      deliver(delivered, rows);
      {
        std::lock_guard lock(mutex);
        ++delivered;
      }
      room.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    room.notify_all();
    for (std::thread& thread : pool) thread.join();
    throw;
  }
  for (std::thread& thread : pool) thread.join();
}

}  // namespace qv
