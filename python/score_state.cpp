/*
 * Turns a score into a plain tuple and builds it again from one. A Score's tuple nests a
 * ProgramScore's tuple for each program that has a result. Items are known by position alone, so
 * writer and reader must keep one order; both walk qv::programFields() for what follows error. The
 * tuple is checked before it is indexed.
 */
#include "score_state.hpp"

#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "pickled_state.hpp"

namespace py = pybind11;

namespace qvpy {

py::object fieldObject(const qv::ProgramScore& score, const qv::ProgramField& field) {
  // The member pointer in the variant decides the C++ type and so the Python object made; an empty
  // optional becomes None.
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

qv::ProgramScore programScoreFromState(const py::tuple& state) {
  const std::vector<qv::ProgramField>& fields = qv::programFields();
  // The count leaves out the version: with 5 fields it is 7, for a tuple of 8 whose last field is
  // state[7].
  checkPickledState(state, 2 + fields.size(), "ProgramScore");
  qv::ProgramScore score;
  score.ok = state[1].cast<bool>();
  score.error = bytesField(state[2]);
  for (std::size_t i = 0; i < fields.size(); ++i)
    std::visit(
        [&](auto member) {
          score.*member = state[3 + i].cast<std::remove_reference_t<decltype(score.*member)>>();
        },
        fields[i].member);
  return score;
}

py::tuple scoreState(const qv::Score& score) {
  const auto program = [](const std::optional<qv::ProgramScore>& result) {
    return result ? py::object(programScoreState(*result)) : py::none();
  };
  return py::make_tuple(pickledStateVersion, py::bytes(score.path), score.model, program(score.calQV),
                        program(score.calQVSCB4), score.ok, py::bytes(score.error));
}

qv::Score scoreFromState(const py::tuple& state) {
  checkPickledState(state, 6, "Score");
  const auto program = [](const py::handle& field) -> std::optional<qv::ProgramScore> {
    // None is a program without a result, which is not the same as a ProgramScore whose ok is
    // false.
    if (field.is_none()) return std::nullopt;
    return programScoreFromState(field.cast<py::tuple>());
  };
  qv::Score score;
  score.path = bytesField(state[1]);
  score.model = state[2].cast<int>();
  score.calQV = program(state[3]);
  score.calQVSCB4 = program(state[4]);
  score.ok = state[5].cast<bool>();
  score.error = bytesField(state[6]);
  return score;
}

}  // namespace qvpy
