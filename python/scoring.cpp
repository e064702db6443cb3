// Tables.score and score_text, one structure at a time, and score_many and
// iter_scores, many on threads (iterators.hpp): each with the lock released
// around the library's work alone.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "areas.hpp"
#include "call_arguments.hpp"
#include "iterators.hpp"
#include "python_strings.hpp"
#include "without_lock.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace qvpy {

namespace {

qv::Options options(qv::Program program, bool allModels, std::uint64_t maxBytes,
                    const py::object& confidence) {
  // Fields not set here keep the defaults of qv::Options. The confidence argument is still a
  // Python object, so this runs with the lock held.
  qv::Options chosen;
  chosen.program = program;
  chosen.allModels = allModels;
  chosen.maxBytes = maxBytes;
  chosen.confidence = confidenceArgument(confidence);
  return chosen;
}

// Defines `name` on Tables as body(tables, leading..., options): the call
// takes the arguments `names` first, then what every scoring call takes, with
// the same defaults: program (None: the programs the tables were loaded for),
// all_models, max_size (qv::kDefaultMaxBytes) and confidence (None: not read).
template <typename... Leading, typename Body, typename... Names>
void defScoringCall(py::class_<qv::Tables>& tablesClass, const char* name, Body body, const char* doc,
                    Names... names) {
  // pybind11 matches names to the lambda's parameters by position and checks their number at
  // compile time, so `names` must hold one argument name for each type in Leading, in the same
  // order. Leading cannot be deduced from the arguments, so each call below spells it out.
  tablesClass.def(
      name,
      [body](const qv::Tables& tables, Leading... leading, const py::object& program, bool allModels,
             std::uint64_t maxBytes, const py::object& confidence) {
        // The options are settled here, with the lock held, before the body starts, so no body has
        // to read program or confidence as a Python object.
        return body(tables, leading..., options(programOf(tables, program), allModels, maxBytes, confidence));
      },
      names..., "program"_a = py::none(), "all_models"_a = false, "max_size"_a = qv::kDefaultMaxBytes,
      "confidence"_a = py::none(), doc);
}

// One Score for the first model, a list of them for every model.
// With the lock held.
py::object scores(std::vector<qv::Score> rows, bool allModels) {
  // all_models decides the type, not the number of rows: a file with one model still gives a list
  // of one. Without it, at(0) turns an empty result into an IndexError, where [0] would read past
  // the end.
  if (allModels) return py::cast(std::move(rows));
  return py::cast(std::move(rows.at(0)));
}

}  // namespace

void addScoring(py::class_<qv::Tables>& tablesClass) {
  defScoringCall<const py::object&>(
      tablesClass, "score",
      [](const qv::Tables& tables, const py::object& structure, const qv::Options& chosen) {
        std::vector<qv::Score> rows;
        // A gemmi.Structure is tested for first, as it is no path. Its text is taken while the
        // lock is held and then scored as score_text scores its contents.
        if (isGemmiStructure(structure)) {
          const std::string text = textOfStructure(structure);
          rows = withoutLock([&] { return tables.scoreText(text, chosen); });
        } else {
          // The work below borrows `path` and `chosen` by reference; both outlive it, since
          // withoutLock returns only when the scoring is done.
          const std::string path = pathArgument(structure);
          rows = withoutLock([&] { return tables.scoreFile(path, chosen); });
        }
        return scores(std::move(rows), chosen.allModels);
      },
      "Scores a structure file (path: str, bytes or os.PathLike) or a gemmi.Structure: a Score, or a "
      "list of them with all_models. program: 'calQV', 'calQVSCB4', 'both', or None for the programs "
      "the tables were loaded for. A structure that cannot be read or scored is a Score with ok False. "
      "confidence='b-factor': the model's pLDDT read from its B-factors, giving Score.confidence and each "
      "program's zconf.",
      "structure"_a);
  defScoringCall<const py::object&>(
      tablesClass, "score_text",
      [](const qv::Tables& tables, const py::object& text, const qv::Options& chosen) {
        const std::string contents = contentsArgument(text);
        // Only the copy in `contents` is read while the lock is released, so another thread may
        // change a bytearray passed in without altering the score.
        auto rows = withoutLock([&] { return tables.scoreText(contents, chosen); });
        return scores(std::move(rows), chosen.allModels);
      },
      "Scores the contents of a structure file (PDB or mmCIF, gzip too) given as str or as bytes, "
      "bytearray, memoryview or any other C-contiguous buffer of bytes.",
      "text"_a);
  defScoringCall<const py::object&, std::size_t>(
      tablesClass, "score_many",
      [](const qv::Tables& tables, const py::object& paths, std::size_t threads, const qv::Options& chosen) {
        ScoreIterator scores(tables, paths, threads, chosen);
        py::list all;
        try {
          // The loop has no end condition: next() throws stop_iteration when the input is used up,
          // and catching it here lets the list be returned. Any other exception, KeyboardInterrupt
          // among them, leaves the function: the scores gathered so far are dropped and the
          // iterator is destroyed.
          for (;;) all.append(scores.next());
        } catch (const py::stop_iteration&) {
        }
        return all;
      },
      "Scores every file of `paths` (one path, or any iterable of paths; a folder gives its structure "
      "files, as qv score finds them) on `threads` threads (0: every CPU this process may use): a list "
      "of Score in "
      "input order, a failed file as a Score with ok False. Ctrl-C (KeyboardInterrupt) stops it and its "
      "workers within about the time of one structure.",
      "paths"_a, "threads"_a = 0);
  defScoringCall<const py::object&, std::size_t>(
      tablesClass, "iter_scores",
      [](const qv::Tables& tables, const py::object& paths, std::size_t threads, const qv::Options& chosen) {
        // The iterator outlives this call, so it is made on the heap and its ownership passes to
        // the Python object. ScoreIterator must be registered with pybind11 by the time one is
        // returned.
        return std::make_unique<ScoreIterator>(tables, paths, threads, chosen);
      },
      "score_many as an iterator: Scores in input order as they are ready, paths taken from `paths` "
      "(a generator too) only a few per thread ahead of the scores given back, so memory stays bounded "
      "however many there are. An input item that cannot be had (the iterable raises, or gives no path) "
      "is raised after the scores of the paths taken before it.",
      "paths"_a, "threads"_a = 0);
}

}  // namespace qvpy
