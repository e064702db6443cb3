// The qv Python module: count tables loaded once, structures scored from a
// path, from text, or from a gemmi.Structure, alone or many on threads with
// the interpreter lock released. Every Python object is made with the lock
// held: the library's results are converted only once it is taken back.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "made_objects.hpp"
#include "python_strings.hpp"
#include "qv/qv.hpp"
#include "score_frame.hpp"
#include "score_row.hpp"
#include "score_state.hpp"
#include "tables_state.hpp"
#include "text_signatures.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

using qvpy::contentsArgument;
using qvpy::messageObject;
using qvpy::pathArgument;
using qvpy::pathObject;

// The library's work, with the lock released; its result is plain C++.
template <class Work>
auto withoutLock(Work&& work) {
  py::gil_scoped_release release;
  return work();
}

qv::Program programNamed(const std::string& name) {
  if (const std::optional<qv::Program> program = qv::programNamed(name)) return *program;
  throw py::value_error("program must be 'calQV', 'calQVSCB4' or 'both', not '" + name + "'");
}

using qv::programName;

// None: the programs the tables were loaded for.
qv::Program programOf(const qv::Tables& tables, const py::object& program) {
  return program.is_none() ? tables.programs() : programNamed(program.cast<std::string>());
}

// None: calQVSCB4 when its tables were loaded, else calQV.
qv::Program profiledProgram(const qv::Tables& tables, const py::object& program) {
  if (!program.is_none()) return programNamed(program.cast<std::string>());
  return tables.programs() == qv::Program::calQV ? qv::Program::calQV : qv::Program::calQVSCB4;
}

qv::Options options(qv::Program program, bool allModels, std::uint64_t maxBytes) {
  qv::Options chosen;
  chosen.program = program;
  chosen.allModels = allModels;
  chosen.maxBytes = maxBytes;
  return chosen;
}

// One Score for the first model, a list of them for every model.
// With the lock held.
py::object scores(std::vector<qv::Score> rows, bool allModels) {
  if (allModels) return py::cast(std::move(rows));
  return py::cast(std::move(rows.at(0)));
}

// A gemmi.Structure goes through the same record rules as an mmCIF file:
// its mmCIF text is read as a file of that text would be.
std::string textOfStructure(const py::object& structure) {
  return structure.attr("make_mmcif_document")().attr("as_string")().cast<std::string>();
}

bool isGemmiStructure(const py::handle& object) {
  const py::object type = py::type::of(object);
  return type.attr("__module__").cast<std::string>().rfind("gemmi", 0) == 0 &&
         type.attr("__name__").cast<std::string>() == "Structure";
}

// What Tables::profile reads at most, as by default.
constexpr std::uint64_t kMaxProfileBytes = std::uint64_t{1} << 30;

py::dict profileColumns(const qv::Profile& profile) {
  const std::size_t n = profile.residues.size();
  py::list chain, icode, name;
  py::array_t<int> residue(static_cast<py::ssize_t>(n));
  py::array_t<double> distance(static_cast<py::ssize_t>(n)), orientation(static_cast<py::ssize_t>(n)),
      total(static_cast<py::ssize_t>(n)), z(static_cast<py::ssize_t>(n)), localZ(static_cast<py::ssize_t>(n));
  auto r = residue.mutable_unchecked<1>();
  auto d = distance.mutable_unchecked<1>(), o = orientation.mutable_unchecked<1>(),
       t = total.mutable_unchecked<1>(), zs = z.mutable_unchecked<1>(), lz = localZ.mutable_unchecked<1>();
  const double none = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < n; ++i) {
    const qv::ResidueScore& row = profile.residues[i];
    const auto k = static_cast<py::ssize_t>(i);
    chain.append(messageObject(row.chain)), icode.append(messageObject(row.icode)),
        name.append(messageObject(row.name));
    r(k) = row.residue, d(k) = row.distance, o(k) = row.orientation, t(k) = row.total;
    zs(k) = row.z.value_or(none), lz(k) = row.localZ.value_or(none);
  }
  const py::module_ numpy = py::module_::import("numpy");
  py::dict columns;
  columns["chain"] = numpy.attr("array")(chain, "dtype"_a = "str");
  columns["residue"] = residue;
  columns["icode"] = numpy.attr("array")(icode, "dtype"_a = "str");
  columns["name"] = numpy.attr("array")(name, "dtype"_a = "str");
  columns["distance"] = distance;
  columns["orientation"] = orientation;
  columns["total"] = total;
  columns["z"] = z;
  columns["local_z"] = localZ;
  return columns;
}

// "-5427.65": a number as a person reads it in a repr.
std::string shortNumber(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// "calQVSCB4 -5427.65 z 0.05", or "calQVSCB4 failed".
std::string programSummary(const char* name, const qv::ProgramScore& score) {
  if (!score.ok) return std::string(name) + " failed";
  return std::string(name) + " " + shortNumber(score.total, 2) +
         (score.z ? " z " + shortNumber(*score.z, 2) : std::string());
}

// The z a program of the tables cannot give is said once, as they are
// loaded, as qv says it.
void warnOfNatives(const qv::Tables& tables, const py::handle& nativesWarning) {
  if (!tables.nativesNote().empty() &&
      PyErr_WarnEx(nativesWarning.ptr(),
                   messageObject("z left empty: " + tables.nativesNote()).cast<std::string>().c_str(),
                   1) != 0)
    throw py::error_already_set();
}

// Results compare and hash by value, every field as pickled: they cannot be
// changed, so equal ones may serve as one key (the same file scored twice).
// Their numbers hold no NaN (an absent z is None), so equality is reflexive.
template <class Result, py::tuple (*state)(const Result&)>
py::object valueEquals(const Result& self, const py::object& other) {
  if (!py::isinstance<Result>(other)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  return py::bool_(state(self).equal(state(other.cast<const Result&>())));
}

template <class Result, py::tuple (*state)(const Result&)>
py::ssize_t valueHash(const Result& self) {
  return py::hash(state(self));
}

// One path (str, bytes or os.PathLike) is one input, a folder expanded as
// any other; a str is iterable, but not as characters.
py::iterator iterOfPaths(const py::object& paths) {
  if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) || py::hasattr(paths, "__fspath__"))
    return py::iter(py::make_tuple(paths));
  return py::iter(paths);
}

// Scores of a stream of paths in input order, topped up from a Python
// iterable a window at a time so that memory stays bounded whatever its
// length, and waited for in short steps so that an interrupt is seen.
class ScoreIterator {
 public:
  ScoreIterator(const qv::Tables& tables, const py::object& paths, std::size_t threads,
                const qv::Options& options)
      : source_(iterOfPaths(paths)) {
    stream_ = withoutLock([&] { return std::make_unique<qv::ScoreStream>(tables, threads, options); });
  }

  py::object next() {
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

  // Paths pulled from the iterable and not yet given back as scores.
  std::size_t inFlight() const { return (stream_ ? stream_->pending() : 0) + expanded_.size(); }

  // "<ScoreIterator in_flight=3 workers=2>", or finished once nothing is left to give.
  std::string repr() const {
    try {
      if (!stream_ || (exhausted_ && !inputError_ && ready_.empty() && inFlight() == 0))
        return "<ScoreIterator finished>";
      return "<ScoreIterator in_flight=" + std::to_string(inFlight()) +
             " workers=" + std::to_string(stream_->workers()) + ">";
    } catch (const qv::Error&) {
      return "<ScoreIterator unusable: made before this process forked>";
    }
  }

 private:
  // A few paths per worker ahead; the stream starts a worker for each path
  // pending up to `threads`, so the window widens as they start.
  void topUp() {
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
  bool takeInput() {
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

  void stop() {
    std::unique_ptr<qv::ScoreStream> stopping = std::move(stream_);
    withoutLock([&] {
      stopping.reset();
      return 0;
    });
  }

  py::iterator source_;
  std::unique_ptr<qv::ScoreStream> stream_;
  std::deque<std::string> expanded_;  // files of a folder not yet pushed
  std::deque<qv::Score> ready_;
  bool exhausted_ = false;
  std::exception_ptr inputError_;  // why the input ended early, raised after its scores
  bool busy_ = false;              // a next() is running; read and set with the lock held
};

}  // namespace

template <>
struct pybind11::detail::type_caster<ScoreIterator> : qvpy::MadeObjectCaster<ScoreIterator> {};

namespace {

// Tables unpickled in this process: each folder, program and fingerprint
// loaded once, however many pickles of it arrive (a pool sends one with every task).
// Guarded by the interpreter lock.
std::size_t tablesLoads = 0;

}  // namespace

PYBIND11_MODULE(qv, m) {
  m.doc() = "The QV statistical potentials of protein structures: calQV and calQVSCB4, in process.";
  m.attr("__version__") = qv::version();
  // numpy's one-time setup takes the lock: done lazily by the first profile,
  // a thread holding the lock would wait on another thread's setup for ever.
  py::module_::import("numpy");
  py::array_t<double>(0);
  static py::exception<qv::Error> error(m, "Error", PyExc_RuntimeError);
  // Tables whose natives give no z: warned once as they are loaded.
  static const py::handle nativesWarning = PyErr_NewExceptionWithDoc(
      "qv.NativesWarning", "The loaded tables give no z for a program: see Tables.natives_note.",
      PyExc_UserWarning, nullptr);
  if (!nativesWarning) throw py::error_already_set();
  m.attr("NativesWarning") = nativesWarning;
  py::register_exception_translator([](std::exception_ptr pointer) {
    try {
      if (pointer) std::rethrow_exception(pointer);
    } catch (const qv::Error& caught) {
      // As bytes: a folder or path in it need not be UTF-8.
      PyErr_SetObject(error.ptr(), messageObject(caught.what()).ptr());
    }
  });

  py::class_<qv::ProgramScore>(m, "ProgramScore", "What one program makes of a structure.")
      .def_readonly("ok", &qv::ProgramScore::ok, "True when the program gave an energy")
      .def_property_readonly(
          "error", [](const qv::ProgramScore& s) { return messageObject(s.error); },
          "The program's own message when it failed, '' otherwise")
      .def_readonly("Nres", &qv::ProgramScore::Nres, "Residues as the program counts them")
      .def_readonly("atoms", &qv::ProgramScore::atoms, "Atoms the program read")
      .def_readonly("distance", &qv::ProgramScore::distance, "The distance energy (kcal/mol)")
      .def_readonly("orientation", &qv::ProgramScore::orientation,
                    "The orientation energy (calQVSCB4; 0 for calQV), before its factor 0.1")
      .def_readonly("total", &qv::ProgramScore::total, "The number the program prints (kcal/mol)")
      .def_readonly("z", &qv::ProgramScore::z,
                    "z against the natives of the tables at this size (None without natives of these tables)")
      .def("__repr__",
           [](const qv::ProgramScore& s) {
             return messageObject(
                 s.ok ? "<ProgramScore total=" + py::repr(py::float_(s.total)).cast<std::string>() +
                            " Nres=" + std::to_string(s.Nres) +
                            " z=" + (s.z ? shortNumber(*s.z, 3) : std::string("None")) + ">"
                      : "<ProgramScore failed: " + s.error + ">");
           })
      .def("__eq__", valueEquals<qv::ProgramScore, qvpy::programScoreState>, "other"_a)
      .def("__hash__", valueHash<qv::ProgramScore, qvpy::programScoreState>)
      .def(py::pickle([](const qv::ProgramScore& s) { return qvpy::programScoreState(s); },
                      [](const py::tuple& state) { return qvpy::programScoreFromState(state); }));

  py::class_<qv::Score>(m, "Score", "One model of one structure: a row of `qv score`.")
      .def_property_readonly(
          "path", [](const qv::Score& s) { return pathObject(s.path); },
          "The path as os.fsdecode gives it back: it opens the file scored; '' for a structure from memory")
      .def_readonly("model", &qv::Score::model,
                    "1 for the first model, 2 for the next; 0 when the structure could not be read")
      .def_readonly("calQV", &qv::Score::calQV,
                    "calQV's ProgramScore; None when it was not asked for or the "
                    "structure could not be read")
      .def_readonly("calQVSCB4", &qv::Score::calQVSCB4, "calQVSCB4's ProgramScore, as calQV's")
      .def_readonly("ok", &qv::Score::ok, "True when every program asked for gave an energy")
      .def_property_readonly(
          "error", [](const qv::Score& s) { return messageObject(s.error); },
          "What failed: the structure, or each program's message after its name; '' when ok")
      .def("__repr__",
           [](const qv::Score& s) {
             std::string text = "<Score " + (s.path.empty() ? std::string("(text)") : s.path) + " model " +
                                std::to_string(s.model) + (s.ok ? " ok" : " failed: " + s.error);
             if (s.ok) {
               if (s.calQV) text += " " + programSummary("calQV", *s.calQV);
               if (s.calQVSCB4) text += " " + programSummary("calQVSCB4", *s.calQVSCB4);
             }
             return messageObject(text + ">");
           })
      .def(
          "to_dict",
          [](const qv::Score& s, const py::object& program) {
            const qv::Program asked = !program.is_none()
                                          ? programNamed(program.cast<std::string>())
                                          : qvpy::programsOfRow(s.calQV.has_value(), s.calQVSCB4.has_value());
            return qvpy::scoreRow(s, asked);
          },
          "program"_a = py::none(),
          "The row `qv score --program PROGRAM` writes for this score, as a dict of its columns in order, "
          "None for a field it leaves empty, numbers unrounded. PROGRAM: the programs that gave a result "
          "when None.")
      .def("__eq__", valueEquals<qv::Score, qvpy::scoreState>, "other"_a)
      .def("__hash__", valueHash<qv::Score, qvpy::scoreState>)
      .def(py::pickle([](const qv::Score& s) { return qvpy::scoreState(s); },
                      [](const py::tuple& state) { return qvpy::scoreFromState(state); }));

  m.def(
      "to_dataframe",
      [](const py::iterable& scores, const py::object& program) {
        if (py::isinstance<py::dict>(scores)) {
          if (!program.is_none())
            throw py::value_error("a profile is of one program already: give no program");
          return qvpy::profileFrame(scores.cast<py::dict>());
        }
        return qvpy::scoreFrame(scores, program.is_none()
                                            ? std::nullopt
                                            : std::optional(programNamed(program.cast<std::string>())));
      },
      "scores"_a, "program"_a = py::none(),
      "A pandas DataFrame of `scores` (any iterable of Score), a row each as Score.to_dict(program) "
      "gives it: the columns of `qv score`'s header in order, each of one dtype whatever the rows: string "
      "for text (<NA> for an ok row's empty error), Int64 for model and counts (<NA> when empty), float64 "
      "for energies and z (NaN when "
      "empty). With program None, the columns of every program that gave a result to any of them (both "
      "when none did). A profile (the dict of Tables.profile) gives a row per residue, the columns of "
      "`qv profile`'s TSV (string, int64 for residue, float64). Needs pandas (Debian's python3-pandas), "
      "which importing qv does not import.");

  py::class_<ScoreIterator>(m, "ScoreIterator", "Scores of Tables.iter_scores, in input order.")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", &ScoreIterator::next)
      .def_property_readonly("in_flight", &ScoreIterator::inFlight,
                             "Paths taken from the input and not yet given back as scores")
      .def("__repr__", [](const ScoreIterator& scores) { return scores.repr(); });

  static const py::handle tablesCache = py::dict().release();
  m.attr("_tables_cache") = tablesCache;
  m.def(
      "_tables_loads", [] { return tablesLoads; },
      "How many times unpickling has loaded tables in this process: once for each folder, program and "
      "fingerprint.");

  py::class_<qv::Tables>(m, "Tables", "A count-table set, loaded once; safe to share between threads.")
      .def(py::init([](const py::object& folder, const std::string& program) {
             const qv::Program chosen = programNamed(program);
             // The search reads the environment, which Python code may be changing.
             qv::Tables tables = [&] {
               if (folder.is_none()) return qv::Tables::search(chosen);
               const std::string name = pathArgument(folder);
               if (name.empty())
                 throw py::value_error("the folder of the tables is empty: name one, or give None to search");
               return withoutLock([&] { return qv::Tables(name, chosen); });
             }();
             warnOfNatives(tables, nativesWarning);
             return tables;
           }),
           "folder"_a = py::none(), "program"_a = "both",
           "Loads the tables of `folder`, or those qv finds (QV_DATA, the installed tables, the working "
           "directory) when it is None.")
      .def_property_readonly(
          "folder", [](const qv::Tables& tables) { return pathObject(tables.folder()); },
          "The folder the tables were read from, as os.fsdecode gives it back")
      .def_property_readonly(
          "programs", [](const qv::Tables& tables) { return programName(tables.programs()); },
          "The programs the tables were loaded for: 'calQV', 'calQVSCB4' or 'both'; the default of every "
          "call")
      .def("__repr__",
           [](const qv::Tables& tables) {
             const qv::Program programs = tables.programs();
             return messageObject(
                 "<Tables " + tables.folder() + " " +
                 (programs == qv::Program::both ? std::string("both programs") : programName(programs)) +
                 ", fingerprint " + tables.fingerprint().substr(0, 12) +
                 (tables.nativesNote().empty() ? ", z from natives>" : ", z incomplete: see natives_note>"));
           })
      // Pickled as what it was loaded from (the folder found by a search too)
      // and the fingerprint of what was loaded; loaded again once per process,
      // however many pickles of it arrive, and refused when the folder holds
      // other tables there.
      .def(py::pickle([](const qv::Tables& tables) { return qvpy::tablesState(tables); },
                      [](const py::tuple& state) {
                        const qvpy::PickledTables pickled = qvpy::pickledTables(state);
                        const py::tuple key = pickled.cacheKey();
                        py::dict cache = py::reinterpret_borrow<py::dict>(tablesCache);
                        if (!cache.contains(key)) {
                          qv::Tables loaded =
                              withoutLock([&] { return qv::Tables(pickled.folder, pickled.program); });
                          ++tablesLoads;
                          pickled.check(loaded);
                          warnOfNatives(loaded, nativesWarning);
                          // Another thread may have loaded the same meanwhile: the first kept serves all.
                          cache.attr("setdefault")(key, py::cast(std::move(loaded)));
                        }
                        return cache[key].cast<qv::Tables>();
                      }))
      .def_property_readonly(
          "fingerprint", &qv::Tables::fingerprint,
          "SHA-256 of the tables' sha256sum listing: what `sha256sum data.dat qv.dat scb.dat "
          "| sha256sum` prints in the folder (the tables loaded, in that order)")
      .def_property_readonly(
          "natives_note", [](const qv::Tables& tables) { return messageObject(tables.nativesNote()); },
          "Why a program gives no z (no natives.tsv, or natives of other tables); empty when every one does")
      .def(
          "strained_local_z",
          [](const qv::Tables& tables, const py::object& program, std::size_t window) {
            if (window == 0) throw py::value_error("window must be at least one residue");
            return tables.strainedLocalZ(profiledProgram(tables, program), window);
          },
          "program"_a = py::none(), "window"_a = 9,
          "The natives' 95th percentile of local_z over `window` residues for one program (None: "
          "calQVSCB4 when its tables were loaded, else calQV): a residue above it is strained. None "
          "without residues.tsv of the tables, or for a window of more than 21 residues.")
      .def(
          "score",
          [](const qv::Tables& tables, const py::object& structure, const py::object& program, bool allModels,
             std::uint64_t maxBytes) {
            const qv::Options chosen = options(programOf(tables, program), allModels, maxBytes);
            std::vector<qv::Score> rows;
            if (isGemmiStructure(structure)) {
              const std::string text = textOfStructure(structure);
              rows = withoutLock([&] { return tables.scoreText(text, chosen); });
            } else {
              const std::string path = pathArgument(structure);
              rows = withoutLock([&] { return tables.scoreFile(path, chosen); });
            }
            return scores(std::move(rows), allModels);
          },
          "structure"_a, "program"_a = py::none(), "all_models"_a = false,
          "max_size"_a = std::uint64_t{1} << 30,
          "Scores a structure file (path: str, bytes or os.PathLike) or a gemmi.Structure: a Score, or a "
          "list of them with all_models. program: 'calQV', 'calQVSCB4', 'both', or None for the programs "
          "the tables were loaded for. A structure that cannot be read or scored is a Score with ok False.")
      .def(
          "score_text",
          [](const qv::Tables& tables, const py::object& text, const py::object& program, bool allModels,
             std::uint64_t maxBytes) {
            const std::string contents = contentsArgument(text);
            const qv::Options chosen = options(programOf(tables, program), allModels, maxBytes);
            auto rows = withoutLock([&] { return tables.scoreText(contents, chosen); });
            return scores(std::move(rows), allModels);
          },
          "text"_a, "program"_a = py::none(), "all_models"_a = false, "max_size"_a = std::uint64_t{1} << 30,
          "Scores the contents of a structure file (PDB or mmCIF, gzip too) given as str or as bytes, "
          "bytearray, memoryview or any other C-contiguous buffer of bytes.")
      .def(
          "score_many",
          [](const qv::Tables& tables, const py::object& paths, std::size_t threads,
             const py::object& program, bool allModels, std::uint64_t maxBytes) {
            ScoreIterator scores(tables, paths, threads,
                                 options(programOf(tables, program), allModels, maxBytes));
            py::list all;
            try {
              for (;;) all.append(scores.next());
            } catch (const py::stop_iteration&) {
            }
            return all;
          },
          "paths"_a, "threads"_a = 0, "program"_a = py::none(), "all_models"_a = false,
          "max_size"_a = std::uint64_t{1} << 30,
          "Scores every file of `paths` (one path, or any iterable of paths; a folder gives its structure "
          "files, as qv score finds them) on `threads` threads (0: every CPU this process may use): a list "
          "of Score in "
          "input order, a failed file as a Score with ok False. Ctrl-C (KeyboardInterrupt) stops it and its "
          "workers within about the time of one structure.")
      .def(
          "iter_scores",
          [](const qv::Tables& tables, const py::object& paths, std::size_t threads,
             const py::object& program, bool allModels, std::uint64_t maxBytes) {
            return std::make_unique<ScoreIterator>(tables, paths, threads,
                                                   options(programOf(tables, program), allModels, maxBytes));
          },
          "paths"_a, "threads"_a = 0, "program"_a = py::none(), "all_models"_a = false,
          "max_size"_a = std::uint64_t{1} << 30,
          "score_many as an iterator: Scores in input order as they are ready, paths taken from `paths` "
          "(a generator too) only a few per thread ahead of the scores given back, so memory stays bounded "
          "however many there are. An input item that cannot be had (the iterable raises, or gives no path) "
          "is raised after the scores of the paths taken before it.")
      .def(
          "profile",
          [](const qv::Tables& tables, const py::object& structure, const py::object& program, int model,
             std::size_t window) {
            if (window == 0) throw py::value_error("window must be at least one residue");
            const qv::Program chosen = profiledProgram(tables, program);
            qv::Profile profile;
            if (isGemmiStructure(structure)) {
              const std::string text = textOfStructure(structure);
              profile = withoutLock(
                  [&] { return tables.profileText(text, chosen, model, kMaxProfileBytes, window); });
            } else {
              const std::string path = pathArgument(structure);
              profile =
                  withoutLock([&] { return tables.profile(path, chosen, model, kMaxProfileBytes, window); });
            }
            py::dict columns = profileColumns(profile);
            columns["program"] = py::cast(profile.program);
            return columns;
          },
          "structure"_a, "program"_a = py::none(), "model"_a = 1, "window"_a = 9,
          "Energy per residue of one program (None: calQVSCB4 when its tables were loaded, else calQV): a "
          "dict of numpy arrays (chain, residue, icode, name, distance, orientation, total, z, local_z: z "
          "against the natives' residues of its name, local_z its mean over `window` residues; NaN without "
          "residues.tsv of the tables) and the "
          "program's ProgramScore under 'program'. A structure that cannot be read or scored gives empty "
          "arrays and a ProgramScore with ok False that says why; a request the tables cannot answer (both "
          "programs, a program not loaded, a model that is not there) raises qv.Error.");

  qvpy::addTextSignatures(m);
}
