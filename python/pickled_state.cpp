#include "pickled_state.hpp"

namespace py = pybind11;

namespace qvpy {

void checkPickledState(const py::tuple& state, std::size_t fields, const char* type, int version) {
  const py::object pickled = state.empty() ? py::none() : py::object(state[0]);
  if (state.size() != fields + 1 || !py::isinstance<py::int_>(pickled) || !pickled.equal(py::int_(version)))
    throw py::value_error(std::string("not a pickled ") + type +
                          " of this qv module: " + py::repr(state).cast<std::string>());
}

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

std::string bytesField(const py::handle& field) {
  if (!py::isinstance<py::bytes>(field)) throw py::type_error("a pickled path or message must be bytes");
  return field.cast<std::string>();
}

}  // namespace qvpy
