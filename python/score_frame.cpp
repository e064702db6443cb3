#include "score_frame.hpp"

#include <vector>

#include "made_objects.hpp"
#include "score_row.hpp"

namespace py = pybind11;

namespace qvpy {

namespace {

py::module_ pandas() {
  try {
    return py::module_::import("pandas");
  } catch (py::error_already_set& missing) {
    if (!missing.matches(PyExc_ImportError)) throw;
    py::raise_from(
        missing, PyExc_ImportError,
        "qv.to_dataframe needs pandas: install Debian's python3-pandas (apt install python3-pandas) "
        "or pandas from PyPI (pip install pandas)");
    throw py::error_already_set();
  }
}

}  // namespace

py::object scoreFrame(const py::iterable& scores, std::optional<qv::Program> program) {
  const py::module_ module = pandas();
  // Held as Python objects: the Scores stay owned by them while the rows are made.
  std::vector<py::object> held;
  bool calQV = false, calQVSCB4 = false;
  for (const py::handle item : scores) {
    if (!py::isinstance<qv::Score>(item))
      throw py::type_error("scores must be qv.Score objects, not " +
                           py::type::of(item).attr("__name__").cast<std::string>());
    const auto& score = item.cast<const qv::Score&>();
    calQV = calQV || score.calQV, calQVSCB4 = calQVSCB4 || score.calQVSCB4;
    held.push_back(py::reinterpret_borrow<py::object>(item));
  }
  const qv::Program asked = program ? *program : programsOfRow(calQV, calQVSCB4);
  py::list rows;
  for (const py::object& item : held) rows.append(scoreRow(item.cast<const qv::Score&>(), asked));
  // The columns even of no rows: those of an empty Score's row.
  const py::list columns(scoreRow(qv::Score{}, asked));
  return module.attr("DataFrame")(rows, py::arg("columns") = columns);
}

}  // namespace qvpy
