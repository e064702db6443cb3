#include "score_state.hpp"

#include <optional>
#include <string>

#include "pickled_state.hpp"

namespace py = pybind11;

namespace qvpy {

py::tuple programScoreState(const qv::ProgramScore& score) {
  return py::make_tuple(pickledStateVersion, score.ok, py::bytes(score.error), score.Nres, score.atoms,
                        score.distance, score.orientation, score.total,
                        score.z ? py::object(py::float_(*score.z)) : py::none());
}

qv::ProgramScore programScoreFromState(const py::tuple& state) {
  checkPickledState(state, 8, "ProgramScore");
  qv::ProgramScore score;
  score.ok = state[1].cast<bool>();
  score.error = bytesField(state[2]);
  score.Nres = state[3].cast<std::int32_t>();
  score.atoms = state[4].cast<std::size_t>();
  score.distance = state[5].cast<double>();
  score.orientation = state[6].cast<double>();
  score.total = state[7].cast<double>();
  if (!state[8].is_none()) score.z = state[8].cast<double>();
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
