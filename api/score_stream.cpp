// Files scored by workers as they are pushed, scores taken back in order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "qv/qv.hpp"
#include "threads/worker_pool.hpp"
#include "tool/input_list.hpp"
#include "tool/thread_count.hpp"

namespace qv {

namespace {

// A file's scores whatever happens on the way, as a batch gives them.
std::vector<Score> scoredOrFailed(Scorer& scorer, const std::string& path, const Options& options) {
  try {
    return scorer.scoreFile(path, options);
  } catch (const std::bad_alloc&) {
    Score failed;
    failed.path = path;
    failed.error = "Out of memory";
    return {failed};
  }
}

}  // namespace

struct ScoreStream::State {
  Tables tables;
  Options options;
  std::mutex mutex;
  std::condition_variable work, done;
  std::deque<std::pair<std::size_t, std::string>> queued;  // pushed, not yet started
  std::map<std::size_t, std::vector<Score>> finished;      // scored, not yet taken
  std::size_t pushed = 0, taken = 0;
  std::size_t started = 0, lost = 0;  // workers started, and those that could not set up
  bool stop = false;
  std::optional<WorkerPool> pool;
  std::optional<Scorer> inline_;  // scores in next() when no worker could start

  State(const Tables& t, const Options& o) : tables(t), options(o) {}

  void workerLoop() {
    std::optional<Scorer> made;
    try {
      made.emplace(tables);
    } catch (const std::bad_alloc&) {
      // A worker that cannot set up leaves the files to the others.
      {
        const std::lock_guard lock(mutex);
        ++lost;
      }
      done.notify_all();
      return;
    }
    Scorer& scorer = *made;
    for (;;) {
      std::pair<std::size_t, std::string> item;
      {
        std::unique_lock lock(mutex);
        work.wait(lock, [&] { return stop || !queued.empty(); });
        if (stop) return;
        item = std::move(queued.front());
        queued.pop_front();
      }
      std::vector<Score> scores = scoredOrFailed(scorer, item.second, options);
      {
        const std::lock_guard lock(mutex);
        finished.emplace(item.first, std::move(scores));
      }
      done.notify_all();
    }
  }
};

ScoreStream::ScoreStream(const Tables& tables, std::size_t threads, const Options& options)
    : state_(std::make_unique<State>(tables, options)) {
  // A request the tables cannot answer fails here, not in a worker.
  (void)tables.scoreText(std::string_view(), options);
  const std::size_t wanted = threads != 0 ? threads : tool::defaultThreadCount();
  State& state = *state_;
  state.pool.emplace(wanted, [&state](std::size_t) { state.workerLoop(); });
  const std::lock_guard lock(state.mutex);
  state.started = state.pool->started();
}

ScoreStream::~ScoreStream() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stop = true;
  }
  state_->work.notify_all();
  state_->pool.reset();  // joins: each worker finishes the file it holds
}

void ScoreStream::push(const std::string& path) {
  {
    const std::lock_guard lock(state_->mutex);
    state_->queued.emplace_back(state_->pushed++, path);
  }
  state_->work.notify_one();
}

std::size_t ScoreStream::pending() const {
  const std::lock_guard lock(state_->mutex);
  return state_->pushed - state_->taken;
}

std::size_t ScoreStream::workers() const { return state_->pool->started(); }

bool ScoreStream::next(std::vector<Score>& scores, long timeoutMs) {
  State& state = *state_;
  std::unique_lock lock(state.mutex);
  if (state.taken == state.pushed) throw Error("no file pushed is waiting for its scores");
  if (state.lost == state.started && !state.inline_) state.inline_.emplace(state.tables);
  if (state.inline_) {
    // No worker: the earliest file is scored here, now.
    std::pair<std::size_t, std::string> item = std::move(state.queued.front());
    state.queued.pop_front();
    lock.unlock();
    scores = scoredOrFailed(*state.inline_, item.second, state.options);
    lock.lock();
    ++state.taken;
    return true;
  }
  if (!state.done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return state.finished.count(state.taken) != 0 || state.lost == state.started;
      }))
    return false;
  if (state.finished.count(state.taken) == 0) return false;  // no worker left: scored here next time
  auto found = state.finished.find(state.taken);
  scores = std::move(found->second);
  state.finished.erase(found);
  ++state.taken;
  return true;
}

std::vector<std::string> structureFiles(const std::string& path) { return structureFilesAt(path); }

}  // namespace qv
