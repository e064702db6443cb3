// Files scored by workers as they are pushed, scores taken back in order.
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

#include "api/public_results.hpp"
#include "api/tables_state.hpp"
#include "scoring/row_stream.hpp"
#include "threads/address_space.hpp"
#include "threads/thread_count.hpp"

namespace qv {

struct ScoreStream::State {
  Tables tables;  // keeps the tables the stream reads alive
  RowStream stream;
  std::deque<std::string> paths;  // pushed and not yet taken, in order

  State(const Tables& t, const ScoreOptions& options, std::size_t workers, const TableSet& set)
      : tables(t), stream(set, options, workers) {}
};

ScoreStream::ScoreStream(const Tables& tables, std::size_t threads, const Options& options) {
  // A request the tables cannot answer fails here, not in a worker.
  const ScoreOptions internal = internalOptions(*tables.state_, options);
  // Under an address-space limit, no more workers than it holds.
  state_ = std::make_unique<State>(tables, internal,
                                   workersWithinAddressSpace(threads != 0 ? threads : defaultThreadCount()),
                                   tables.state_->tables);
}

ScoreStream::~ScoreStream() = default;

namespace {

// Its workers are threads of the parent: waiting on them would be for ever.
void refuseIfInherited(const RowStream& stream) {
  if (stream.inherited())
    throw Error(
        "this stream was started before the process forked: its workers are in the parent; "
        "start a new stream in the child");
}

}  // namespace

void ScoreStream::push(const std::string& path) {
  refuseIfInherited(state_->stream);
  state_->paths.push_back(path);
  try {
    state_->stream.push(path);
  } catch (...) {
    state_->paths.pop_back();
    throw;
  }
}

std::size_t ScoreStream::pending() const {
  refuseIfInherited(state_->stream);
  return state_->stream.pending();
}

std::size_t ScoreStream::workers() const { return state_->stream.workers(); }

bool ScoreStream::next(std::vector<Score>& scores, long timeoutMs) {
  State& state = *state_;
  refuseIfInherited(state.stream);
  if (state.stream.pending() == 0) throw Error("no file pushed is waiting for its scores");
  // A wait of a year stands for any longer one: the clock counts in
  // nanoseconds, and LONG_MAX milliseconds of them would overflow it into a
  // wait that is already over.
  constexpr long kLongestWait = 365L * 24 * 3600 * 1000;
  std::vector<Score> rows;
  if (!state.stream.next(rows, std::chrono::milliseconds(std::clamp(timeoutMs, 0L, kLongestWait))))
    return false;
  // The stream has let go of the file: its path goes too before anything
  // can throw, or every later file would be given the path before its own.
  const std::string path = std::move(state.paths.front());
  state.paths.pop_front();
  scores = publicScores(*state.tables.state_, path, std::move(rows));
  return true;
}

}  // namespace qv
