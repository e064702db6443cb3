#include "scoring/batch_scoring.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>

#include "threads/worker_pool.hpp"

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
  if (n == 0) return;
  // No more workers than files, and the threads that share one file's models
  // are a share of the rest, so that a run never asks for more threads than
  // it was given.
  const std::size_t workers = std::max<std::size_t>(1, std::min(options.threads, n));
  ScoreOptions perFile = options.score;
  perFile.modelThreads = std::max<std::size_t>(1, options.score.modelThreads / workers);
  const std::size_t window = 8 * workers;

  std::mutex mutex;
  std::condition_variable done, room;
  std::vector<std::optional<std::vector<ModelScores>>> slots(window);
  std::size_t claimed = 0, delivered = 0;
  bool stop = false;

  // Claims the next file that fits in the window, or returns false.
  const auto claim = [&](std::size_t& index) {
    if (stop || claimed == n || claimed >= delivered + window) return false;
    index = claimed++;
    return true;
  };
  const auto score = [&](std::size_t index, StructureScorer& scorer) {
    std::vector<ModelScores> rows = scoreGuarded(paths[index], scorer, perFile);
    {
      const std::lock_guard lock(mutex);
      slots[index % window] = std::move(rows);
    }
    done.notify_one();
  };
  // The other threads score; a file they claimed is always finished, or they
  // say stop, so the caller never waits for nothing.
  const auto helper = [&](std::size_t) {
    try {
      std::optional<StructureScorer> scorer;
      try {
        scorer.emplace(tables, options.cachedPotentials);
      } catch (const std::bad_alloc&) {
        return;  // a helper that cannot set up leaves its files to the others
      }
      for (std::size_t index;;) {
        {
          std::unique_lock lock(mutex);
          room.wait(lock, [&] { return stop || claimed == n || claimed < delivered + window; });
          if (!claim(index)) return;
        }
        score(index, *scorer);
      }
    } catch (...) {
      {
        const std::lock_guard lock(mutex);
        stop = true;
      }
      done.notify_all();
      room.notify_all();
      throw;
    }
  };
  WorkerPool pool(workers - 1, helper, options.score.threadStarter);

  // The caller delivers in order and, while the next file is not ready,
  // scores one itself: with no helper it scores them all.
  try {
    StructureScorer scorer(tables, options.cachedPotentials);
    std::unique_lock lock(mutex);
    while (delivered < n && !stop) {
      std::optional<std::vector<ModelScores>>& slot = slots[delivered % window];
      std::size_t index;
      if (slot) {
        std::vector<ModelScores> rows = std::move(*slot);
        slot.reset();
        lock.unlock();
        deliver(delivered, rows);
        lock.lock();
        ++delivered;
        room.notify_all();
      } else if (claim(index)) {
        lock.unlock();
        score(index, scorer);
        lock.lock();
      } else {
        done.wait(lock);
      }
    }
  } catch (...) {
    // A delivery that throws stops the helpers before the exception leaves.
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    room.notify_all();
    throw;
  }
  pool.join();
}

}  // namespace qv
