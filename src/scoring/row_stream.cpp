#include "scoring/row_stream.hpp"

#include <algorithm>
#include <condition_variable>
#include <list>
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

// A file pushed, and once scored its rows. The rows hold room for one row
// from the push on, so that a file can always end as a failed row, however
// short memory is when it fails; and a file moves between the queue, a
// worker and the finished files by splicing, which allocates nothing.
struct Item {
  std::size_t index = 0;  // in push order
  std::string path;
  std::vector<Score> rows;
};

// The one row of a file that failed, in the room made for it at the push.
void failRows(std::vector<Score>& rows, const char* why) noexcept {
  rows.clear();
  rows.emplace_back();
  try {
    rows.front().error = why;
  } catch (const std::bad_alloc&) {
    // Short enough for the string's own buffer: no allocation.
    rows.front().error = messages::kOutOfMemory;
  }
}

// The file's rows whatever happens on the way.
void scoreGuarded(Item& item, StructureScorer& scorer, const ScoreOptions& options) noexcept {
  try {
    item.rows = scoreStructureFile(item.path, scorer, options);
  } catch (const std::bad_alloc&) {
    failRows(item.rows, messages::kOutOfMemory);
  } catch (const std::exception& error) {
    failRows(item.rows, error.what());
  }
}

bool outOfMemory(const std::vector<Score>& rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [](const Score& row) { return row.error == messages::kOutOfMemory; });
}

}  // namespace

struct RowStream::State {
  const TableSet& tables;
  ScoreOptions options;
  std::size_t cachedPotentials;
  mutable std::mutex mutex;
  std::condition_variable work, done;
  std::list<Item> queued;    // pushed, not yet started, in index order
  std::list<Item> finished;  // scored, not yet taken, in no order
  std::size_t pushed = 0, taken = 0;
  std::size_t left = 0;      // workers gone: they could not set up, or left a file for lack of memory
  bool memoryShort = false;  // then no more workers are started
  bool stop = false;
  std::optional<WorkerPool> pool;
  std::optional<StructureScorer> inline_;  // scores in next() when no worker is left

  State(const TableSet& t, const ScoreOptions& o, std::size_t cached)
      : tables(t), options(o), cachedPotentials(cached) {}

  // Scores the file in `mine`: true with its rows there, or false when it
  // ran out of memory and another worker is left to try it: the file is
  // back in the queue and this worker gone. Stacks and memory given back
  // by workers that left are room for another try here first; the last
  // worker calls a file out of memory only once every worker that left is
  // joined.
  bool score(std::list<Item>& mine, StructureScorer& scorer) noexcept {
    for (;;) {
      scoreGuarded(mine.front(), scorer, options);
      if (!outOfMemory(mine.front().rows)) return true;
      if (pool->joinFinished() > 0) continue;
      std::size_t gone = 0;
      {
        const std::lock_guard lock(mutex);
        memoryShort = true;
        if (pool->started() > left + 1) {
          const std::size_t index = mine.front().index;
          queued.splice(
              std::find_if(queued.begin(), queued.end(), [&](const Item& q) { return q.index > index; }),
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
      if (!score(mine, *scorer)) return;
      {
        const std::lock_guard lock(mutex);
        finished.splice(finished.end(), mine);
      }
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
  // Made whole before it is counted: a push that runs out of memory leaves
  // no file to wait for.
  std::list<Item> item(1);
  item.front().path = std::move(path);
  item.front().rows.reserve(1);
  bool another = false;
  {
    const std::lock_guard lock(state.mutex);
    item.front().index = state.pushed;
    state.queued.splice(state.queued.end(), item);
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
  const auto earliest = [&] {
    return std::find_if(state.finished.begin(), state.finished.end(),
                        [&](const Item& item) { return item.index == state.taken; });
  };
  const auto ready = [&] {
    return earliest() != state.finished.end() || state.left == state.pool->started();
  };
  if (!state.done.wait_for(lock, timeout, ready)) return false;
  std::list<Item> item;
  const auto found = earliest();
  if (found != state.finished.end()) {
    item.splice(item.end(), state.finished, found);
  } else {
    // No worker left: the earliest file, first in the queue as none is in
    // flight, is scored here, now.
    item.splice(item.end(), state.queued, state.queued.begin());
    lock.unlock();
    try {
      if (!state.inline_) state.inline_.emplace(state.tables, state.cachedPotentials);
    } catch (const std::bad_alloc&) {
      failRows(item.front().rows, messages::kOutOfMemory);
    }
    if (state.inline_) scoreGuarded(item.front(), *state.inline_, state.options);
    lock.lock();
  }
  rows = std::move(item.front().rows);
  ++state.taken;
  return true;
}

}  // namespace qv
