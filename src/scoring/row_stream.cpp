#include "scoring/row_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/messages.hpp"
#include "qv/error.hpp"
#include "threads/worker_pool.hpp"

namespace qv {

namespace {

std::vector<Score> failedRows(std::string error) { return {failedScore(std::move(error))}; }

// A file's rows whatever happens on the way.
std::vector<Score> scoreGuarded(const std::string& path, StructureScorer& scorer,
                                const ScoreOptions& options) {
  try {
    return scoreStructureFile(path, scorer, options);
  } catch (const std::bad_alloc&) {
    return failedRows(messages::kOutOfMemory);
  } catch (const std::exception& error) {
    return failedRows(error.what());
  }
}

bool outOfMemory(const std::vector<Score>& rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [](const Score& row) { return row.error == messages::kOutOfMemory; });
}

}  // namespace

struct RowStream::State {
  using Item = std::pair<std::size_t, std::string>;  // index pushed, path

  const TableSet& tables;
  ScoreOptions options;
  std::size_t cachedPotentials;
  mutable std::mutex mutex;
  std::condition_variable work, done;
  // Pushed, not yet started, in index order. A list, so that a worker takes
  // a file and hands it back by splicing, with no allocation that could fail
  // when memory is short.
  std::list<Item> queued;
  std::map<std::size_t, std::vector<Score>> finished;  // scored, not yet taken
  std::size_t pushed = 0, taken = 0;
  std::size_t left = 0;      // workers gone: they could not set up, or left a file for lack of memory
  bool memoryShort = false;  // then no more workers are started
  bool stop = false;
  std::optional<WorkerPool> pool;
  std::optional<StructureScorer> inline_;  // scores in next() when no worker is left

  State(const TableSet& t, const ScoreOptions& o, std::size_t cached)
      : tables(t), options(o), cachedPotentials(cached) {}

  // The file's rows, or false when it ran out of memory and another worker
  // is left to try it: the file is back in the queue and this worker gone.
  // Stacks and memory given back by workers that left are room for another
  // try here first; the last worker calls a file out of memory only once
  // every worker that left is joined.
  bool score(std::list<Item>& mine, StructureScorer& scorer, std::vector<Score>& rows) {
    for (;;) {
      rows = scoreGuarded(mine.front().second, scorer, options);
      if (!outOfMemory(rows)) return true;
      if (pool->joinFinished() > 0) continue;
      std::size_t gone = 0;
      {
        const std::lock_guard lock(mutex);
        memoryShort = true;
        if (pool->started() > left + 1) {
          const std::size_t index = mine.front().first;
          queued.splice(
              std::find_if(queued.begin(), queued.end(), [&](const Item& q) { return q.first > index; }),
              mine);
          ++left;
        } else {
          gone = left;
        }
      }
      if (mine.empty()) {
        work.notify_one();
        done.notify_all();
        return false;
      }
      if (pool->joined() >= gone) return true;
      // Workers that left may still be on their way out.
      while (pool->joined() < gone) {
        pool->joinFinished();
        std::this_thread::yield();
      }
    }
  }

  void workerLoop() {
    std::optional<StructureScorer> scorer;
    try {
      scorer.emplace(tables, cachedPotentials);
    } catch (const std::bad_alloc&) {
      // A worker that cannot set up leaves the files to the others.
      {
        const std::lock_guard lock(mutex);
        ++left;
        memoryShort = true;
      }
      done.notify_all();
      return;
    }
    std::list<Item> mine;
    for (;;) {
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || !queued.empty(); });
        if (stop) return;
        mine.splice(mine.end(), queued, queued.begin());
      }
      std::vector<Score> rows;
      if (!score(mine, *scorer, rows)) return;
      {
        const std::lock_guard lock(mutex);
        finished.emplace(mine.front().first, std::move(rows));
      }
      mine.clear();
      done.notify_all();
    }
  }
};

RowStream::RowStream(const TableSet& tables, const ScoreOptions& options, std::size_t workers,
                     std::size_t cachedPotentials)
    : state_(std::make_unique<State>(tables, options, cachedPotentials)) {
  State& state = *state_;
  state.pool.emplace(
      workers, [&state](std::size_t) { state.workerLoop(); }, options.threadStarter,
      WorkerPool::Starting::onRequest);
}

RowStream::~RowStream() {
  if (inherited()) {
    // The parent's workers may have held the mutex or waited on the
    // condition variables as it forked: neither can be destroyed here.
    static_cast<void>(state_.release());
    return;
  }
  {
    const std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->work.notify_all();
  state_->pool.reset();
}

bool RowStream::inherited() const { return state_->pool->inherited(); }

void RowStream::refuseIfInherited() const {
  if (inherited()) throw Error("a queue of files made before fork() cannot be used in the child");
}

void RowStream::push(std::string path) {
  refuseIfInherited();
  State& state = *state_;
  bool another = false;
  {
    const std::lock_guard lock(state.mutex);
    // Counted once queued: a push that cannot queue leaves no file to wait for.
    state.queued.emplace_back(state.pushed, std::move(path));
    ++state.pushed;
    // No more workers than files pending, as qv score runs no more than it
    // has files; none once next() scores them itself, in the order queued,
    // nor once memory ran short.
    another = !state.inline_ && !state.memoryShort && state.pushed - state.taken > state.pool->started();
  }
  if (another) state.pool->add();
  state.work.notify_one();
}

std::size_t RowStream::pending() const {
  refuseIfInherited();
  const std::lock_guard lock(state_->mutex);
  return state_->pushed - state_->taken;
}

std::size_t RowStream::workers() const { return state_->pool->started(); }

bool RowStream::next(std::vector<Score>& rows, std::chrono::milliseconds timeout) {
  refuseIfInherited();
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  if (state.taken == state.pushed) throw Error("no file pushed is waiting for its rows");
  // Workers that left for lack of memory give back their stacks here too,
  // should the others be too busy to.
  if (state.memoryShort) state.pool->joinFinished();
  const auto ready = [&] {
    return state.finished.count(state.taken) != 0 || state.left == state.pool->started();
  };
  if (!state.done.wait_for(lock, timeout, ready)) return false;
  const auto found = state.finished.find(state.taken);
  if (found != state.finished.end()) {
    rows = std::move(found->second);
    state.finished.erase(found);
    ++state.taken;
    return true;
  }
  // No worker left: the earliest file, first in the queue as none is in
  // flight, is scored here, now.
  if (!state.inline_) state.inline_.emplace(state.tables, state.cachedPotentials);
  std::list<State::Item> item;
  item.splice(item.end(), state.queued, state.queued.begin());
  lock.unlock();
  rows = scoreGuarded(item.front().second, *state.inline_, state.options);
  lock.lock();
  ++state.taken;
  return true;
}

}  // namespace qv
