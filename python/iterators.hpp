// qv.ScoreIterator: the scores of a stream of paths in input order, as
// Tables.iter_scores gives them and Tables.score_many gathers them.
// Call with the interpreter lock held; it releases it around the library's work.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <string>

#include "made_objects.hpp"
#include "qv/qv.hpp"

namespace qvpy {

// Topped up from a Python iterable a window at a time so that memory stays
// bounded whatever its length, and waited for in short steps so that an
// interrupt is seen.
class ScoreIterator {
 public:
  // `paths`: one path (str, bytes or os.PathLike) or an iterable of them.
  ScoreIterator(const qv::Tables& tables, const pybind11::object& paths, std::size_t threads,
                const qv::Options& options);

  // The next Score; raises StopIteration at the end.
  pybind11::object next();

  // Paths pulled from the iterable and not yet given back as scores.
  std::size_t inFlight() const { return (stream_ ? stream_->pending() : 0) + expanded_.size(); }

  // "<ScoreIterator in_flight=3 workers=2>", or finished once nothing is left to give.
  std::string repr() const;

 private:
  void topUp();
  bool takeInput();
  void stop();

  pybind11::iterator source_;
  std::unique_ptr<qv::ScoreStream> stream_;
  std::deque<std::string> expanded_;  // files of a folder not yet pushed
  std::deque<qv::Score> ready_;
  bool exhausted_ = false;
  std::exception_ptr inputError_;  // why the input ended early, raised after its scores
  bool busy_ = false;              // a next() is running; read and set with the lock held
};

}  // namespace qvpy

template <>
struct pybind11::detail::type_caster<qvpy::ScoreIterator> : qvpy::MadeObjectCaster<qvpy::ScoreIterator> {};
