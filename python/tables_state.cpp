/*
 * Writes Tables as a small tuple that names them, and reads such a tuple back into a
 * PickledTables. Reading loads nothing: the caller looks up cacheKey() first, and loads the folder
 * and calls check() only when the key is new.
 */
#include "tables_state.hpp"

#include "pickled_state.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

// 1: the folder and program alone; 2: their fingerprint after them.
constexpr int tablesStateVersion = 2;

}  // namespace

py::tuple tablesState(const qv::Tables& tables) {
  return py::make_tuple(tablesStateVersion, py::bytes(tables.folder()), qv::programName(tables.programs()),
                        tables.fingerprint());
}

PickledTables pickledTables(const py::tuple& state) {
  // An older state is (1, folder, program), a current one (2, folder, program, fingerprint).
  // Anything else is checked as a current one and refused there.
  const bool older = state.size() == 3 && py::isinstance<py::int_>(state[0]) && py::int_(1).equal(state[0]);
  checkPickledState(state, older ? 2 : 3, "Tables", older ? 1 : tablesStateVersion);
  const std::string program = state[2].cast<std::string>();
  const std::optional<qv::Program> named = qv::programNamed(program);
  if (!named) throw py::value_error("not a program of pickled Tables: '" + program + "'");
  PickledTables pickled{bytesField(state[1]), *named, std::nullopt};
  if (!older) {
    // Tested first because pybind11 would also cast bytes to std::string.
    if (!py::isinstance<py::str>(state[3])) throw py::type_error("a pickled fingerprint must be str");
    pickled.fingerprint = state[3].cast<std::string>();
  }
  return pickled;
}

py::tuple PickledTables::cacheKey() const {
  // None keeps a pickle without a fingerprint apart from one that has it, so tables loaded
  // unchecked are not shared with a pickle that asks for the check.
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

}  // namespace qvpy
