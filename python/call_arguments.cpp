/*
 * Turns Python call arguments into the library's enums and text; program names go through
 * programArgument, so an unknown name gives the same ValueError from each function here that takes
 * one.
 */
#include "call_arguments.hpp"

#include <optional>

namespace py = pybind11;

namespace qvpy {

qv::Program programArgument(const std::string& name) {
  if (const std::optional<qv::Program> program = qv::programNamed(name)) return *program;
  throw py::value_error("program must be 'calQV', 'calQVSCB4' or 'both', not '" + name + "'");
}

qv::Program programOf(const qv::Tables& tables, const py::object& program) {
  return program.is_none() ? tables.programs() : programArgument(program.cast<std::string>());
}

qv::Program profiledProgram(const qv::Tables& tables, const py::object& program) {
  if (!program.is_none()) return programArgument(program.cast<std::string>());
  // Tables loaded for both programs land on calQVSCB4; an explicit 'both' has already been
  // returned above unchanged, and Tables::profile throws Error for it.
  return tables.programs() == qv::Program::calQV ? qv::Program::calQV : qv::Program::calQVSCB4;
}

qv::Confidence confidenceArgument(const py::object& confidence) {
  if (confidence.is_none()) return qv::Confidence::none;
  const std::string name = py::str(confidence).cast<std::string>();
  // str() accepts other objects too, so the type test keeps out a non-string that merely prints as
  // b-factor.
  if (py::isinstance<py::str>(confidence) && name == "b-factor") return qv::Confidence::bFactor;
  throw py::value_error("confidence must be None or 'b-factor', not " +
                        py::repr(confidence).cast<std::string>());
}

bool isGemmiStructure(const py::handle& object) {
  const py::object type = py::type::of(object);
  // Matching by type name needs no gemmi import; the prefix test also admits its submodules.
  return type.attr("__module__").cast<std::string>().rfind("gemmi", 0) == 0 &&
         type.attr("__name__").cast<std::string>() == "Structure";
}

std::string textOfStructure(const py::object& structure) {
  return structure.attr("make_mmcif_document")().attr("as_string")().cast<std::string>();
}

}  // namespace qvpy
