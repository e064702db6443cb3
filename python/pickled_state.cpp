#include "pickled_state.hpp"

#include <pybind11/stl.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "areas.hpp"
#include "without_lock.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

// Of a Score and a ProgramScore; each type's layout grows its own version.
// 1: before confidence; 2: a ProgramScore's zconf, a Score's confidence and
// its note after the others.
constexpr int pickledStateVersion = 2;
// Of a Tables. 1: the folder and program alone; 2: their fingerprint after them.
constexpr int tablesStateVersion = 2;

// A ValueError unless `state` is of `version` with `fields` after the
// version: a pickle of a newer module, or no pickle of ours at all.
void checkPickledState(const py::tuple& state, std::size_t fields, const char* type,
                       int version = pickledStateVersion) {
  const py::object pickled = state.empty() ? py::none() : py::object(state[0]);
  if (state.size() != fields + 1 || !py::isinstance<py::int_>(pickled) || !pickled.equal(py::int_(version)))
    throw py::value_error(std::string("not a pickled ") + type +
                          " of this qv module: " + py::repr(state).cast<std::string>());
}

// What `read` makes of a pickled `type`'s state; a field of the wrong type
// is a TypeError, as a path that is not bytes is, not pybind11's RuntimeError.
template <class Read>
auto readState(const char* type, const py::tuple& state, const Read& read) {
  try {
    return read();
  } catch (const py::cast_error&) {
    throw py::type_error(std::string("a field of a pickled ") + type +
                         " is of the wrong type: " + py::repr(state).cast<std::string>());
  }
}

// A field pickled as bytes (a path or a message, exactly as the library holds it).
std::string bytesField(const py::handle& field) {
  if (!py::isinstance<py::bytes>(field)) throw py::type_error("a pickled path or message must be bytes");
  return field.cast<std::string>();
}

// What a pickled Tables names.
struct PickledTables {
  std::string folder;
  qv::Program program;
  std::optional<std::string> fingerprint;

  // Tables unpickled in one process are shared under this key: the same
  // folder and program with the same fingerprint are the same tables.
  py::tuple cacheKey() const;
  // Throws qv::TableError, naming both fingerprints, unless `loaded` are the tables pickled.
  void check(const qv::Tables& loaded) const;
};

// Raises ValueError or TypeError for a state that is not of a Tables of this
// module or of an older one.
PickledTables pickledTables(const py::tuple& state) {
  const bool older = state.size() == 3 && py::isinstance<py::int_>(state[0]) && py::int_(1).equal(state[0]);
  checkPickledState(state, older ? 2 : 3, "Tables", older ? 1 : tablesStateVersion);
  const std::string program = readState("Tables", state, [&] { return state[2].cast<std::string>(); });
  const std::optional<qv::Program> named = qv::programNamed(program);
  if (!named) throw py::value_error("not a program of pickled Tables: '" + program + "'");
  PickledTables pickled{bytesField(state[1]), *named, std::nullopt};
  if (!older) {
    if (!py::isinstance<py::str>(state[3])) throw py::type_error("a pickled fingerprint must be str");
    pickled.fingerprint = state[3].cast<std::string>();
  }
  return pickled;
}

py::tuple PickledTables::cacheKey() const {
  return py::make_tuple(py::bytes(folder), qv::programName(program),
                        fingerprint ? py::object(py::str(*fingerprint)) : py::none());
}

void PickledTables::check(const qv::Tables& loaded) const {
  if (fingerprint && loaded.fingerprint() != *fingerprint)
    throw qv::TableError("the pickled tables have fingerprint " + *fingerprint + ", but the tables of " +
                         folder + " here have fingerprint " + loaded.fingerprint() +
                         ": the folder holds other tables where they are unpickled (retrained since, "
                         "another machine, or a relative folder read from another working directory)");
}

// Guarded by the interpreter lock.
std::size_t tablesLoads = 0;

}  // namespace

void reduceUnderEveryProtocol(const py::object& cls) {
  const auto reduce = [](const py::object& self) {
    return py::make_tuple(py::module_::import("copyreg").attr("__newobj__"),
                          py::make_tuple(py::type::of(self)), self.attr("__getstate__")(), py::none(),
                          py::none());
  };
  cls.attr("__reduce_ex__") =
      py::cpp_function([reduce](const py::object& self, int) { return reduce(self); },
                       py::name("__reduce_ex__"), py::is_method(cls), py::arg("protocol"),
                       "What pickle saves: the class and its state, under every protocol.");
  cls.attr("__reduce__") = py::cpp_function(reduce, py::name("__reduce__"), py::is_method(cls),
                                            "What pickle saves: the class and its state.");
}

void refuseEveryProtocol(const py::object& cls) {
  const auto refuse = [](const py::object& self) -> py::object {
    const py::handle type = py::type::of(self);
    throw py::type_error("cannot pickle '" + py::str(type.attr("__module__")).cast<std::string>() + "." +
                         py::str(type.attr("__qualname__")).cast<std::string>() + "' object");
  };
  cls.attr("__reduce_ex__") = py::cpp_function([refuse](const py::object& self, int) { return refuse(self); },
                                               py::name("__reduce_ex__"), py::is_method(cls),
                                               py::arg("protocol"), "Refused: this object does not pickle.");
  cls.attr("__reduce__") = py::cpp_function(refuse, py::name("__reduce__"), py::is_method(cls),
                                            "Refused: this object does not pickle.");
}

py::object fieldObject(const qv::ProgramScore& score, const qv::ProgramField& field) {
  return std::visit([&score](auto member) { return py::cast(score.*member); }, field.member);
}

// The version, ok, error, then the fields of qv::programFields() in order.
py::tuple programScoreState(const qv::ProgramScore& score) {
  py::list state;
  state.append(pickledStateVersion);
  state.append(score.ok);
  state.append(py::bytes(score.error));
  for (const qv::ProgramField& field : qv::programFields()) state.append(fieldObject(score, field));
  return py::tuple(state);
}

// Whether `state` is of layout 1, with `fields` after its version: pickles
// made before confidence still load, as what they were.
bool olderState(const py::tuple& state, std::size_t fields) {
  return state.size() == fields + 1 && py::isinstance<py::int_>(state[0]) && py::int_(1).equal(state[0]);
}

qv::ProgramScore programScoreFromState(const py::tuple& state) {
  const std::vector<qv::ProgramField>& fields = qv::programFields();
  // Layout 1 ends before zconf, the last field.
  const bool older = olderState(state, 2 + fields.size() - 1);
  checkPickledState(state, 2 + fields.size() - (older ? 1 : 0), "ProgramScore",
                    older ? 1 : pickledStateVersion);
  return readState("ProgramScore", state, [&] {
    qv::ProgramScore score;
    score.ok = state[1].cast<bool>();
    score.error = bytesField(state[2]);
    for (std::size_t i = 0; i < fields.size() - (older ? 1 : 0); ++i)
      std::visit(
          [&](auto member) {
            score.*member = state[3 + i].cast<std::remove_reference_t<decltype(score.*member)>>();
          },
          fields[i].member);
    return score;
  });
}

py::tuple scoreState(const qv::Score& score) {
  const auto program = [](const std::optional<qv::ProgramScore>& result) {
    return result ? py::object(programScoreState(*result)) : py::none();
  };
  return py::make_tuple(pickledStateVersion, py::bytes(score.path), score.model, program(score.calQV),
                        program(score.calQVSCB4), score.ok, py::bytes(score.error), score.confidence,
                        py::bytes(score.confidenceNote));
}

qv::Score scoreFromState(const py::tuple& state) {
  const bool older = olderState(state, 6);
  checkPickledState(state, older ? 6 : 8, "Score", older ? 1 : pickledStateVersion);
  const auto program = [](const py::handle& field) -> std::optional<qv::ProgramScore> {
    if (field.is_none()) return std::nullopt;
    return programScoreFromState(field.cast<py::tuple>());
  };
  return readState("Score", state, [&] {
    qv::Score score;
    score.path = bytesField(state[1]);
    score.model = state[2].cast<int>();
    score.calQV = program(state[3]);
    score.calQVSCB4 = program(state[4]);
    score.ok = state[5].cast<bool>();
    score.error = bytesField(state[6]);
    if (!older) {
      score.confidence = state[7].cast<std::optional<double>>();
      score.confidenceNote = bytesField(state[8]);
    }
    return score;
  });
}

py::tuple tablesState(const qv::Tables& tables) {
  return py::make_tuple(tablesStateVersion, py::bytes(tables.folder()), qv::programName(tables.programs()),
                        tables.fingerprint());
}

py::handle unpickledTables() {
  static const py::handle cache = py::dict().release();  // the module's for its whole life
  return cache;
}

std::size_t unpickledTablesLoads() { return tablesLoads; }

qv::Tables tablesFromState(const py::tuple& state) {
  const PickledTables pickled = pickledTables(state);
  const py::tuple key = pickled.cacheKey();
  py::dict cache = py::reinterpret_borrow<py::dict>(unpickledTables());
  if (!cache.contains(key)) {
    qv::Tables loaded = withoutLock([&] { return qv::Tables(pickled.folder, pickled.program); });
    ++tablesLoads;
    pickled.check(loaded);
    warnOfNatives(loaded);
    // Another thread may have loaded the same meanwhile: the first kept serves all.
    cache.attr("setdefault")(key, py::cast(std::move(loaded)));
  }
  return cache[key].cast<qv::Tables>();
}

}  // namespace qvpy
