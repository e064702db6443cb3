#include "score_row.hpp"

#include <optional>
#include <string>

#include "python_strings.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

struct Column {
  const char* name;
  bool asked;
  const std::optional<qv::ProgramScore>& result;
  bool orientation;  // calQVSCB4 has an orientation term
};

}  // namespace

py::dict scoreRow(const qv::Score& score, bool calQV, bool calQVSCB4) {
  const Column programs[] = {{"calQV", calQV, score.calQV, false},
                             {"calQVSCB4", calQVSCB4, score.calQVSCB4, true}};
  py::dict row;
  row["path"] = pathObject(score.path);
  row["model"] = score.model > 0 ? py::object(py::int_(score.model)) : py::none();
  for (const Column& program : programs) {
    if (!program.asked) continue;
    const std::string p = std::string(program.name) + "_";
    const qv::ProgramScore* r = program.result ? &*program.result : nullptr;
    // The energies of a program that failed are left empty; its counts are not.
    const auto energy = [r](double value) { return r && r->ok ? py::object(py::float_(value)) : py::none(); };
    row[py::str(p + "Nres")] = r ? py::object(py::int_(r->Nres)) : py::none();
    row[py::str(p + "atoms")] = r ? py::object(py::int_(r->atoms)) : py::none();
    row[py::str(p + "distance")] = energy(r ? r->distance : 0);
    if (program.orientation) row[py::str(p + "orientation")] = energy(r ? r->orientation : 0);
    row[py::str(p + "total")] = energy(r ? r->total : 0);
  }
  for (const Column& program : programs) {
    if (!program.asked) continue;
    const qv::ProgramScore* r = program.result ? &*program.result : nullptr;
    row[py::str(std::string(program.name) + "_z")] =
        r && r->ok && r->z ? py::object(py::float_(*r->z)) : py::none();
  }
  row["status"] = score.ok ? "ok" : "failed";
  row["error"] = messageObject(score.error);
  return row;
}

qv::Program programsOfRow(bool calQV, bool calQVSCB4) {
  if (calQV == calQVSCB4) return qv::Program::both;
  return calQV ? qv::Program::calQV : qv::Program::calQVSCB4;
}

}  // namespace qvpy
