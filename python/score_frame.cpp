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

// Text as pandas' string dtype, counts as the nullable Int64, energies and z
// as float64 with NaN when empty: what read_csv gives with the README's dtypes.
const char* columnDtype(qv::ScoreField::Kind kind) {
  if (kind == qv::ScoreField::Kind::text) return "string";
  return kind == qv::ScoreField::Kind::count ? "Int64" : "float64";
}

// The columns of `qv profile`'s TSV in order, as Tables.profile names its
// arrays, with their dtypes: no field of a residue is missing but its z.
struct ProfileColumn {
  const char* name;
  const char* dtype;
};
constexpr ProfileColumn profileColumns[] = {
    {"chain", "string"},  {"residue", "int64"},    {"icode", "string"},
    {"name", "string"},   {"distance", "float64"}, {"orientation", "float64"},
    {"total", "float64"}, {"z", "float64"},        {"local_z", "float64"},
};

}  // namespace

py::object profileFrame(const py::dict& profile) {
  const py::module_ module = pandas();
  const py::object series = module.attr("Series");
  py::dict columns;
  for (const ProfileColumn& column : profileColumns) {
    if (!profile.contains(column.name))
      throw py::value_error(std::string("a profile as Tables.profile gives it has '") + column.name +
                            "'; this dict has none");
    columns[column.name] = series(profile[column.name], py::arg("dtype") = column.dtype);
  }
  return module.attr("DataFrame")(columns);
}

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
  // A column at a time, each of its kind's dtype whatever its rows hold: the
  // same for no rows, failed rows and any mix, so that frames concatenate.
  const std::vector<qv::ScoreField> header = qv::scoreFields(qv::Score{}, asked);
  std::vector<py::list> values(header.size());
  for (const py::object& item : held) {
    const py::dict row = scoreRow(item.cast<const qv::Score&>(), asked);
    for (std::size_t k = 0; k < header.size(); ++k) values[k].append(row[py::str(header[k].column)]);
  }
  const py::object series = module.attr("Series");
  py::dict columns;
  for (std::size_t k = 0; k < header.size(); ++k)
    columns[py::str(header[k].column)] = series(values[k], py::arg("dtype") = columnDtype(header[k].kind));
  return module.attr("DataFrame")(columns);
}

}  // namespace qvpy
