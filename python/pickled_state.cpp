/*
 * Checks a state tuple before its fields are trusted to rebuild a result.
 */
#include "pickled_state.hpp"

namespace py = pybind11;

namespace qvpy {

void checkPickledState(const py::tuple& state, std::size_t fields, const char* type, int version) {
  // An empty tuple has no item 0 to read, so None stands in and fails the test below. With 3
  // fields, only a tuple of 4 passes.
  const py::object pickled = state.empty() ? py::none() : py::object(state[0]);
  if (state.size() != fields + 1 || !py::isinstance<py::int_>(pickled) || !pickled.equal(py::int_(version)))
    throw py::value_error(std::string("not a pickled ") + type +
                          " of this qv module: " + py::repr(state).cast<std::string>());
}

std::string bytesField(const py::handle& field) {
  if (!py::isinstance<py::bytes>(field)) throw py::type_error("a pickled path or message must be bytes");
  return field.cast<std::string>();
}

}  // namespace qvpy
