#include "scoring/score_queue.hpp"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "structure/messages.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

std::vector<ModelScores> failedRows(std::string error) {
  ModelScores failed;
  failed.fileError = std::move(error);
  return {std::move(failed)};
}

// A file's rows whatever happens on the way.
std::vector<ModelScores> scoreGuarded(const std::string& path, StructureScorer& scorer,
                                      const ScoreOptions& options) {
  try {
    return scoreStructureFile(path, scorer, options);
  } catch (const std::bad_alloc&) {
    return failedRows(messages::kOutOfMemory);
  } catch (const std::exception& error) {
    return failedRows(error.what());
  }
}

}  // namespace

struct ScoreQueue::State {
  const TableSet& tables;
  ScoreOptions options;
  std::size_t cachedPotentials;
  mutable std::mutex mutex;
  std::condition_variable work, done;
  std::deque<std::pair<std::size_t, std::string>> queued;    // pushed, not yet started
  std::map<std::size_t, std::vector<ModelScores>> finished;  // scored, not yet taken
  std::size_t pushed = 0, taken = 0;
  std::size_t lost = 0;  // workers that could not set up
  bool stop = false;
  std::optional<WorkerPool> pool;
  std::optional<StructureScorer> inline_;  // scores in next() when no worker could

  State(const TableSet& t, const ScoreOptions& o, std::size_t cached)
      : tables(t), options(o), cachedPotentials(cached) {}

  void workerLoop() {
    std::optional<StructureScorer> scorer;
    try {
      scorer.emplace(tables, cachedPotentials);
    } catch (const std::bad_alloc&) {
      // A worker that cannot set up leaves the files to the others.
      {
        const std::lock_guard lock(mutex);
        ++lost;
      }
      done.notify_all();
      return;
    }
    for (;;) {
      std::pair<std::size_t, std::string> item;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || !queued.empty(); });
        if (stop) return;
        item = std::move(queued.front());
        queued.pop_front();
      }
      std::vector<ModelScores> rows = scoreGuarded(item.second, *scorer, options);
      {
        const std::lock_guard lock(mutex);
        finished.emplace(item.first, std::move(rows));
      }
      done.notify_all();
    }
  }
};

ScoreQueue::ScoreQueue(const TableSet& tables, const ScoreOptions& options, std::size_t workers,
                       std::size_t cachedPotentials)
    : state_(std::make_unique<State>(tables, options, cachedPotentials)) {
  State& state = *state_;
  state.pool.emplace(
      workers, [&state](std::size_t) { state.workerLoop(); }, options.threadStarter,
      WorkerPool::Starting::onRequest);
}

ScoreQueue::~ScoreQueue() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->work.notify_all();
  state_->pool.reset();
}

void ScoreQueue::push(std::string path) {
  State& state = *state_;
  bool another = false;
  {
    const std::lock_guard lock(state.mutex);
    // Counted once queued: a push that cannot queue leaves no file to wait for.
    state.queued.emplace_back(state.pushed, std::move(path));
    ++state.pushed;
    // No more workers than files pending, as qv score runs no more than it
    // has files; none once next() scores them itself, in the order queued.
    another = !state.inline_ && state.pushed - state.taken > state.pool->started();
  }
  if (another) state.pool->add();
  state.work.notify_one();
}

std::size_t ScoreQueue::pending() const {
  const std::lock_guard lock(state_->mutex);
  return state_->pushed - state_->taken;
}

std::size_t ScoreQueue::workers() const { return state_->pool->started(); }

bool ScoreQueue::next(std::vector<ModelScores>& rows, std::chrono::milliseconds timeout) {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  if (state.taken == state.pushed) throw std::logic_error("no file pushed is waiting for its rows");
  const std::size_t started = state.pool->started();
  if (state.lost == started && !state.inline_) state.inline_.emplace(state.tables, state.cachedPotentials);
  if (state.inline_) {
    // No worker: the earliest file is scored here, now.
    std::pair<std::size_t, std::string> item = std::move(state.queued.front());
    state.queued.pop_front();
    lock.unlock();
    rows = scoreGuarded(item.second, *state.inline_, state.options);
    lock.lock();
    ++state.taken;
    return true;
  }
  const auto ready = [&] { return state.finished.count(state.taken) != 0 || state.lost == started; };
  if (!state.done.wait_for(lock, timeout, ready)) return false;
  const auto found = state.finished.find(state.taken);
  if (found == state.finished.end()) return false;  // no worker left: scored here next time
  rows = std::move(found->second);
  state.finished.erase(found);
  ++state.taken;
  return true;
}

}  // namespace qv
