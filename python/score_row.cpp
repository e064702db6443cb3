#include "score_row.hpp"

#include "python_strings.hpp"

namespace py = pybind11;

namespace qvpy {

py::dict scoreRow(const qv::Score& score, qv::Program programs, bool asBytes, bool confidence) {
  py::dict row;
  for (const qv::ScoreField& field : qv::scoreFields(score, programs, confidence)) {
    py::object value = py::none();
    // The path is what Score.path gives ('' for a structure from memory);
    // any other field the tool leaves empty (the error of an ok row) is None.
    if (asBytes && field.kind == qv::ScoreField::Kind::text &&
        (field.column == "path" || !field.text.empty()))
      value = py::bytes(field.text);
    else if (field.column == "path")
      value = pathObject(field.text);
    else if (field.text.empty() && field.kind == qv::ScoreField::Kind::text)
      value = py::none();
    else if (field.column == "error" || field.column == "confidence_note")
      value = messageObject(field.text);
    else if (field.kind == qv::ScoreField::Kind::text)
      value = py::str(field.text);
    else if (field.number && field.kind == qv::ScoreField::Kind::count)
      value = py::int_(static_cast<long long>(*field.number));
    else if (field.number)
      value = py::float_(*field.number);
    row[py::str(field.column)] = std::move(value);
  }
  return row;
}

qv::Program programsOfRow(bool calQV, bool calQVSCB4) {
  if (calQV == calQVSCB4) return qv::Program::both;
  return calQV ? qv::Program::calQV : qv::Program::calQVSCB4;
}

}  // namespace qvpy
