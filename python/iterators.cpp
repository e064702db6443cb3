#include "iterators.hpp"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "areas.hpp"
#include "pickled_state.hpp"
#include "python_strings.hpp"
#include "without_lock.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

// One path (str, bytes or os.PathLike) is one input, a folder expanded as
// any other; a str is iterable, but not as characters.
py::iterator iterOfPaths(const py::object& paths) {
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) || py::hasattr(paths, "__fspath__"))
    return py::iter(py::make_tuple(paths));
  return py::iter(paths);
}

}  // namespace

ScoreIterator::ScoreIterator(const qv::Tables& tables, const py::object& paths, std::size_t threads,
                             const qv::Options& options)
    : source_(iterOfPaths(paths)) {
  stream_ = withoutLock([&] { return std::make_unique<qv::ScoreStream>(tables, threads, options); });
}

py::object ScoreIterator::next() {
  // One call at a time: the stream is not for two threads, and a call
  // made from within another (by the input iterable) would top it up
  // under that call's feet. Generators refuse the same way.
  if (busy_) throw py::value_error("iter_scores iterator already executing");
  busy_ = true;
  const std::unique_ptr<bool, void (*)(bool*)> idle(&busy_, [](bool* busy) { *busy = false; });
  try {
    while (ready_.empty()) {
      topUp();
      if (stream_->pending() == 0) {
        // The scores of every path taken before a bad input item are
        // given back first; then its error, once.
        if (inputError_) std::rethrow_exception(std::exchange(inputError_, nullptr));
        throw py::stop_iteration();
      }
      std::vector<qv::Score> scores;
      const bool taken = withoutLock([&] { return stream_->next(scores, 100); });
      // After every wait, not only one that timed out: quick files never
      // wait that long, and score_many runs no Python code between them.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      if (!taken) continue;
      for (qv::Score& score : scores) ready_.push_back(std::move(score));
    }
  } catch (const py::stop_iteration&) {
    throw;
  } catch (...) {
    // Whatever ends the call (an interrupt, a bad input item) stops the
    // workers before it leaves.
    stop();
    throw;
  }
  py::object score = py::cast(std::move(ready_.front()));
  ready_.pop_front();
  return score;
}

std::string ScoreIterator::repr() const {
  try {
    if (!stream_ || (exhausted_ && !inputError_ && ready_.empty() && inFlight() == 0))
      return "<ScoreIterator finished>";
    return "<ScoreIterator in_flight=" + std::to_string(inFlight()) +
           " workers=" + std::to_string(stream_->workers()) + ">";
  } catch (const qv::Error&) {
    return "<ScoreIterator unusable: made before this process forked>";
  }
}

// A few paths per worker ahead; the stream starts a worker for each path
// pending up to `threads`, so the window widens as they start.
void ScoreIterator::topUp() {
  while (stream_ && stream_->pending() < std::max<std::size_t>(4, 4 * stream_->workers())) {
    if (expanded_.empty()) {
      if (exhausted_ || !takeInput()) return;
      continue;
    }
    stream_->push(expanded_.front());
    expanded_.pop_front();
  }
  if (!stream_) throw py::stop_iteration();
}

// Takes the next item of the input, a folder as its files: false at its
// end. An item that cannot be had (the iterable raised, or gave no path)
// ends the input and is raised once the paths taken before it are
// scored; an interrupt or an exit (no Exception) is raised at once.
bool ScoreIterator::takeInput() {
  try {
    const py::handle item = PyIter_Next(source_.ptr());
    if (!item) {
      if (PyErr_Occurred()) throw py::error_already_set();
      exhausted_ = true;
      return false;
    }
    const py::object owned = py::reinterpret_steal<py::object>(item);
    const std::string named = pathArgument(owned);
    // A folder is walked with the lock released: it may be a large tree.
    for (std::string& path : withoutLock([&] { return qv::structureFiles(named); }))
      expanded_.push_back(std::move(path));
    return true;
  } catch (const py::error_already_set& error) {
    if (!error.matches(PyExc_Exception)) throw;
    inputError_ = std::current_exception();
  } catch (const std::bad_alloc&) {
    throw;
  } catch (...) {
    inputError_ = std::current_exception();
  }
  exhausted_ = true;
  return false;
}

void ScoreIterator::stop() {
  std::unique_ptr<qv::ScoreStream> stopping = std::move(stream_);
  withoutLock([&] {
    stopping.reset();
    return 0;
  });
}

void addIterators(py::module_& m) {
  py::class_<ScoreIterator> iterator(m, "ScoreIterator", "Scores of Tables.iter_scores, in input order.");
  iterator.def("__iter__", [](py::object self) { return self; })
      .def("__next__", &ScoreIterator::next)
      .def_property_readonly("in_flight", &ScoreIterator::inFlight,
                             "Paths taken from the input and not yet given back as scores")
      .def("__repr__", [](const ScoreIterator& scores) { return scores.repr(); });
  // Scores being made on threads of this process: nothing to carry to another.
  refuseEveryProtocol(iterator);
}

}  // namespace qvpy
